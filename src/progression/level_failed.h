// The loss screen: revive for a rewarded video, restart the level or go home.
#pragma once
#include "platform/scene.h"

namespace tw {

class LevelFailed : public Behaviour {
 public:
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

}  // namespace tw
