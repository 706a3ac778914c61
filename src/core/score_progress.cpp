// Star bar.
#include "core/score_progress.h"

#include <algorithm>

#include "platform/tween.h"

namespace tw {

namespace {
// The bar drains in steps of 0.005; without this slack the star at 0.75 would go a second early
// whenever the float steps land a hair below the mark.
constexpr float kSlack = 1e-4f;

void Show(const NodeRef& star, bool shown) {
  Node* n = star.get();
  if (!n) return;
  // A star won back pops in.
  if (shown && !n->activeSelf()) Tweens::Punch(n, 0.4f, 0.3f);
  n->SetActive(shown);
}
bool Shown(const NodeRef& star) {
  Node* n = star.get();
  return n && n->activeSelf();
}
}  // namespace

void ScoreProgress::Bind(Binder& b) {
  b("star1", star1);
  b("star2", star2);
  b("star3", star3);
  b("progressImg", progressImg);
}

void ScoreProgress::AddScore() {
  if (!isBegin) {
    // Clamped to full by the drain step that runs at once; the first triple itself adds nothing.
    progress = 100.f;
    isBegin = true;
    SubScore();
    drain_ = Scheduler::Repeat(node(), 1.f, 1.f, [this] { SubScore(); });
    return;
  }
  progress += kRefill;
  RefreshUI();
  // The bar swells a little with every refill.
  Tweens::Punch(node(), 0.08f, 0.3f);
}

void ScoreProgress::SubScore() {
  progress -= kDrain;
  RefreshUI();
}

void ScoreProgress::RefreshUI() {
  progress = std::clamp(progress, 0.f, 1.f);
  if (Node* bar = progressImg.get(); bar && bar->picture) bar->picture->fillAmount = progress;
  Show(star3, progress + kSlack >= 0.75f);
  Show(star2, progress + kSlack >= 0.5f);
  Show(star1, progress + kSlack >= 0.25f);
}

int ScoreProgress::GetSocre() const { return Shown(star1) + Shown(star2) + Shown(star3); }

}  // namespace tw
