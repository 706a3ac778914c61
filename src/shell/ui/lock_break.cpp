// Lock-break animation.
#include "shell/ui/lock_break.h"

#include <utility>

#include "platform/screen_helpers.h"
#include "platform/tween.h"

namespace tw {

void BreakLock(Node* cover, Node* lock, std::function<std::string()> brokenSprite,
               std::function<void()> done) {
  NodeRef coverRef(cover), lockRef(lock);
  Tweens::ShakeRotation(lock, 1.f, 15.f, 20);
  Tweens::Scale(lock, 1.1f, 1.f)
      .SetDelay(0.5f)
      .OnComplete([coverRef, lockRef, brokenSprite = std::move(brokenSprite), done = std::move(done)] {
        Node* c = coverRef.get();
        Node* l = lockRef.get();
        if (!c || !l) return;
        if (l->picture) l->picture->sprite = brokenSprite();
        // Both last a second from here: the cover is hidden once both have ended.
        Tweens::Scale(l, 1.f, 1.f);
        Tweens::FadeGroup(c, 0.f, 1.f).OnComplete([coverRef, done] {
          ui::SetActive(coverRef, false);
          if (done) done();
        });
      });
}

}  // namespace tw
