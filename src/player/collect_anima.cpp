// Collect animation.
#include "player/collect_anima.h"

#include <memory>

#include "platform/tween.h"

namespace tw {

// Sends the active children of a row flying into a target picture, one after another, and reports
// when the last has landed. Bind resolves the nodes, which Play needs; without a row, a target or
// an active child, Play calls the callback at once.
void CollectAnima::Bind(Binder& b) {
  b("package", package);
  b.Optional("packageGroup", packageGroup);
  b.Optional("layoutGroup", layoutGroup);
}

void CollectAnima::Play(std::function<void()> finishCallBack) {
  if (playing_) return;
  playing_ = true;
  auto finish = std::make_shared<std::function<void()>>(std::move(finishCallBack));
  if (Node* g = packageGroup ? packageGroup.get() : package.get()) Tweens::FadeGroup(g, 1.f, 0.2f);
  Node* row = layoutGroup.get();
  Node* target = package.get();
  int last = -1;
  if (row && target) {
    // The items stay where the layout put them while they fly.
    row->layout.reset();
    for (size_t i = 0; i < row->childCount(); ++i)
      if (row->child(i)->activeSelf()) last = static_cast<int>(i);
  }
  if (last < 0) {
    // Nothing to fly: the screen still has to move on.
    if (*finish) (*finish)();
    return;
  }
  // Held as a NodeRef and looked up again on landing, since the picture may be gone by then.
  NodeRef pack(target);
  Vec2 to = target->WorldPosition();
  for (int i = 0; i <= last; ++i) {
    Node* item = row->child(static_cast<size_t>(i));
    if (!item->activeSelf()) continue;
    // Delays follow the child index, hidden ones included: active children 0 and 2 start at 0 s
    // and 0.8 s.
    float delay = static_cast<float>(i) * kStagger;
    Tweens::Scale(item, item->scale * 0.3f, kJump);
    Tweens::FadeGroup(item, 0.f, 0.2f).SetDelay(delay + 0.6f);
    bool isLast = i == last;
    Tweens::Jump(item, to, 10.f, 1, kJump).SetDelay(delay).OnComplete([pack, finish, isLast] {
      if (isLast) {
        if (*finish) (*finish)();
        return;
      }
      if (Node* p = pack.get()) {
        p->scale = {1.f, 1.f};
        Tweens::Scale(p, 1.3f, 0.2f).SetLoops(2, LoopType::Restart);
      }
    });
  }
}

}  // namespace tw
