// The level screen's controls: the title and the way out.
#pragma once
#include "platform/scene.h"

namespace tw {

class GamePlayUI : public Behaviour {
 public:
  NodeRef title;
  NodeRef restartBtn;
  NodeRef homeBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override { RefreshUI(); }
  void RefreshUI();
};

}  // namespace tw
