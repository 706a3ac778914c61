// A reward screen's closing flourish: the shown items jump one after another into a package picture.
#pragma once
#include <functional>

#include "platform/scene.h"

namespace tw {

class CollectAnima : public Behaviour {
 public:
  NodeRef package;       // the target picture
  NodeRef packageGroup;  // its opacity control
  NodeRef layoutGroup;   // the row that holds the items (the screen may set it)

  static constexpr float kJump = 0.8f;
  static constexpr float kStagger = 0.4f;

  void Bind(Binder& b) override;
  // finishCallBack runs when the last shown item lands (at once when none is shown).
  void Play(std::function<void()> finishCallBack);
  bool playing() const { return playing_; }

 private:
  bool playing_ = false;
};

}  // namespace tw
