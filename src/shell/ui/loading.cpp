// Wait indicator.
#include "shell/ui/loading.h"

#include <algorithm>

#include "platform/templates.h"
#include "platform/tween.h"
#include "shell/ui/game_asset_manager.h"
#include "shell/ui/ui_util.h"

namespace tw {
namespace {

// GetOrCreateLoading gives this name to the node it makes, and GetLoading searches by it.
constexpr const char* kName = "Loading";

}  // namespace

Loading* Loading::GetLoading() {
  Node* canvas = UIUtil::GetFrontCanvas();
  if (!canvas) return nullptr;
  // Other screens may carry the same name (the start-up loading screen does); only ours counts.
  for (auto& c : canvas->children())
    if (c->name == kName && !c->destroyed())
      if (Loading* l = c->GetBehaviour<Loading>()) return l;
  return nullptr;
}

// Answers null when there is no canvas, no asset holder or no usable template, so callers must
// check the result.
Loading* Loading::GetOrCreateLoading() {
  if (Loading* l = GetLoading()) return l;
  Node* canvas = UIUtil::GetFrontCanvas();
  GameAssetManager* assets = GameAssetManager::instance();
  if (!canvas || !assets) return nullptr;
  Node* n = Templates::Instantiate(assets->loadingPrefab, canvas);
  if (!n) return nullptr;
  n->name = kName;
  n->SetAsLastSibling();
  return n->GetBehaviour<Loading>();
}

void Loading::Bind(Binder& b) { b("indicator", indicator); }

void Loading::Show(float duration, std::function<void()> completion) {
  node()->SetActive(true);
  // An earlier spin is stopped first, so that two tweens never turn the same node.
  if (auto s = spin_.lock()) s->Kill();
  Node* spinner = indicator ? indicator.get() : node();
  // The fraction is dropped and one turn is the least: 2.7 gives 2 turns, 0.4 gives 1. Each turn
  // takes one second.
  int turns = std::max(1, static_cast<int>(duration));
  spin_ = Tweens::Rotate(spinner, spinner->rotation - 360.f, 1.f)
              .SetEase(Ease::Linear)
              .SetLoops(turns)
              .OnComplete([this, completion = std::move(completion)] {
                Hide();
                if (completion) completion();
              })
              .shared_from_this();
}

// Destroys the node rather than switching it off, so a kept pointer must not be used afterwards;
// the next wait starts from GetOrCreateLoading.
void Loading::Hide() {
  if (auto s = spin_.lock()) s->Kill();
  spin_.reset();
  node()->Destroy();
}

}  // namespace tw
