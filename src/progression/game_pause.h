// The pause screen: continue, restart, home and the skin list. The level's timers keep running.
#pragma once
#include "platform/scene.h"

namespace tw {

class GamePause : public Behaviour {
 public:
  NodeRef levelText;
  NodeRef closeBtn, restartBtn, themeBtn, homeBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

  void PressClose();
  void PressRestart();
  void PressTheme();
  void PressHome();

 private:
  bool leaving_ = false;
};

}  // namespace tw
