// Toast stack.
#include "shell/ui/toast_manager.h"

#include "platform/templates.h"
#include "platform/tween.h"

namespace tw {

void ToastManager::Awake() {
  if (!toastParent) toastParent = nodeRef();
}

void ToastManager::Update(float) {
  Node* newest = nullptr;
  // Walks from the back, so the first live entry found is the newest toast. If that one is already
  // its parent's last child, there is nothing to reorder.
  for (auto it = toasts.rbegin(); it != toasts.rend() && !newest; ++it) newest = it->get();
  if (!newest || !newest->parent() || newest->parent()->children().back().get() == newest) return;
  // A pop-up opened after a toast: the toasts go back on top, oldest first.
  for (auto& t : toasts)
    if (Node* n = t.get()) n->SetAsLastSibling();
}

// Affects later toasts only; those on screen stay under their old parent. Null means this
// manager's own node.
void ToastManager::SetUpParent(Node* parent) { toastParent = NodeRef(parent ? parent : node()); }

void ToastManager::ShowToast(const std::string& text) {
  // Toasts all live equally long, so the gone ones are always the oldest.
  while (!toasts.empty() && !toasts.front()) {
    // Both lists shrink together, because moves_[i] must stay the move of toasts[i].
    toasts.erase(toasts.begin());
    moves_.erase(moves_.begin());
  }
  Node* parent = toastParent ? toastParent.get() : node();
  Node* toast = Templates::Instantiate(toastPrefab, parent);
  if (!toast) return;
  restY_ = toast->position.y;

  const size_t earlier = toasts.size();
  for (size_t i = 0; i < earlier; ++i) {
    Node* t = toasts[i].get();
    if (!t) continue;
    if (auto m = moves_[i].lock()) m->Kill();
    // With three earlier toasts k runs 3, 2, 1, giving heights 330, 220 and 110 above rest.
    // Counting from restY_ rather than the present height keeps the spacing right when a slide is
    // cut short.
    float k = static_cast<float>(earlier - i);
    moves_[i] = Tweens::LocalMoveY(t, restY_ + kStep * k, kSlide).SetEase(Ease::OutQuart).shared_from_this();
  }

  if (Node* label = toast->Find("Text"))
    if (label->text) label->text->value = text;
  toast->SetAsLastSibling();
  toasts.emplace_back(toast);
  // Starts one step below rest and slides up into place.
  toast->position.y = restY_ - kStep;
  moves_.push_back(Tweens::LocalMoveY(toast, restY_, kSlide).SetEase(Ease::OutQuart).shared_from_this());
  NodeRef ref(toast);
  Tweens::FadeGroup(toast, 0.f, kFade).SetDelay(kFadeDelay).OnComplete([ref] {
    if (Node* t = ref.get()) t->Destroy();
  });
}

}  // namespace tw
