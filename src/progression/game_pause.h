// The pause screen: continue, restart, home and the skin list. The level's timers keep running.
#pragma once
#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class GamePause : public Behaviour {
 public:
  static constexpr const char* kPopUp = "GamePause";
  static constexpr PopShowType kPopShow = PopShowType::Card;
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

// Opening and closing its pop-ups.
void ShowGamePause();
void CloseGamePause();

}  // namespace tw
