// The level chest every 20 stars: the chest opens, then collect (or double for a video) and go on to
// the next level.
#pragma once
#include <cstdint>

#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class CollectAnima;
class Treasure;

class LevelReward : public Behaviour {
 public:
  static constexpr const char* kPopUp = "LevelReward";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  Treasure* treasure = nullptr;
  CollectAnima* collectAnima = nullptr;
  bool showing = false;  // a button was pressed
  NodeRef collectBtn, adBtn, buttons;

  static constexpr float kButtonsAfter = 1.4f;  // the buttons come up once the chest has opened

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

  void PressCollect();
  void PressAd();

 private:
  void CollectAndGoOn();
  // Pays the chest `times` over: the stored one once, else what the treasure drew.
  void Grant(int32_t times);
  bool stored_ = false;
};

// Opening and closing its pop-ups.
void ShowLevelReward();
void CloseLevelReward();

}  // namespace tw
