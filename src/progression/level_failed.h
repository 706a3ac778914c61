// The loss screen: revive for a rewarded video, restart the level or go home.
#pragma once
#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class LevelFailed : public Behaviour {
 public:
  static constexpr const char* kPopUp = "LevelFailed";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef levelText;   // absent in some layouts
  NodeRef reviveDesc;  // absent in some layouts; starts transparent
  NodeRef adBtn, restartBtn, closeBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

  void PressAd();
  void PressRestart();
  void PressClose();

 private:
  void ShowMrecAd();
  void Reward();
  bool leaving_ = false;
};

// Opening and closing its pop-ups.
void ShowLevelFailed();
void CloseLevelFailed();

}  // namespace tw
