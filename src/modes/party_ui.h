// The party hub pop-up (the quick match, the lucky slot, the chest every 10 party plays) and the
// chest pop-up it opens.
#pragma once
#include <string>

#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class Treasure;

class PartyUI : public Behaviour {
 public:
  static constexpr const char* kPopUp = "PartyUI";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  std::string toastManagerPrefab = "ToastManager";
  NodeRef toastManager;  // its own toasts, shown over the hub
  NodeRef coinsText;
  NodeRef progressText, progressImg;  // the chest count and its bar
  NodeRef fastTimesText;              // quick matches left today
  NodeRef luckDotImg, fastDotImg;
  NodeRef closeBtn, coinsBtn, luckBtn, fastBtn, treasureBtn;

  void Bind(Binder& b) override;
  void Awake() override;

  void RefreshUI();
  void PressCoins();
  void PressClose();
  void PressLuckSlot();
  void PressTreasure();
  void PressFast();
};

class PartyTreasure : public Behaviour {
 public:
  static constexpr const char* kPopUp = "PartyTreasure";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  static constexpr float kCollectAfter = 1.f;
  Treasure* treasure = nullptr;
  NodeRef collectionBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void PressCollection();

 private:
  bool collected_ = false;
};

// Opening and closing its pop-ups.
void ShowPartyUI();
void ClosePartyUI();
void ShowPartyTreasure();
void ClosePartyTreasure();

}  // namespace tw
