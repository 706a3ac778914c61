// The piggy bank: how full the pot is, and breaking it by the piggy-bank product or, when the game
// configuration says so, by three rewarded videos (counted across restarts until the third).
#pragma once
#include <cstdint>

#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class PiggyBank : public Behaviour {
 public:
  static constexpr const char* kPopUp = "PiggyBank";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  NodeRef progress;       // the bar's fill
  NodeRef progressCoins;  // the coin marker on the bar
  NodeRef coinsText;
  NodeRef title, subTitle;
  NodeRef buyBtn, disBtn;
  NodeRef butBtnAd, disBtnAd;
  NodeRef adCount1, adCount2;
  NodeRef closeBtn;
  std::string coinsPrefab = "PiggyCoin";  // the decorative falling coin
  NodeRef coinsMianT;                     // where those coins appear
  NodeRef targetT;                        // where they fall to

  static constexpr const char* adCountKey = "piggy_ad_count";
  static constexpr int32_t kAdsToBreak = 3;
  static constexpr float kBarWidth = 572.f;
  int32_t adCount = 0;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

  void PressBuy();
  void PressBuyAd();
  void PressClose();
  // The pot shown on the bar.
  void SetProgress(int32_t count);
  // The marker's local x for a pot of `count`.
  static float MarkerX(int32_t count);

 private:
  void OnAdRewarded();
  void RefreshAdCount();
  void CreatCoins();
  bool adWay_ = false;
};

// Opening and closing its pop-ups.
void ShowPiggyBank();
void ClosePiggyBank();

}  // namespace tw
