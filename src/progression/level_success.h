// The win screen: stores the stars, advances the level, pays the coins, fills the chest bar (a chest
// every 20 stars) and leads on to the next level or home.
#pragma once
#include <cstdint>

#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class LevelSuccess : public Behaviour {
 public:
  static constexpr const char* kPopUp = "LevelSuccess";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef coinText;
  NodeRef progressText;
  NodeRef progress2;                // the chest bar, a fill from 0 to 1
  NodeRef box;                      // the chest next to the bar
  NodeRef homeBtn, nextBtn, adBtn;  // adBtn is absent in some layouts
  NodeRef star1, star2, star3;

  static constexpr int32_t kStarsPerChest = 20;
  static constexpr int32_t kAdCoins = 120;
  static constexpr int32_t kFallbackCoins = 10;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  // The win, its coins and the chest bar stored in one commit; once, however often it is called.
  void StoreWin();

  void PressHome();
  void PressNext();
  void PressAd();

  // What this screen settled on its first frame (for tests and the chest hand-over).
  int32_t wonLevel() const { return wonLevel_; }
  int32_t starCount() const { return stars_; }
  int32_t paidCoins() const { return paid_; }
  bool buttonsShown() const { return buttonsShown_; }

 private:
  void SetCoins(int32_t starCount);
  void ShowStarAnima(int32_t starCount);
  void SetProgress(int32_t starCount);
  void ShowReward();
  void ShowMrecAd();
  void ShowButtons();
  // The coins of a won level from its own row of the level table.
  int32_t CoinsFor(int32_t starCount) const;

  int32_t wonLevel_ = 0;
  int32_t stars_ = 0;
  int32_t barBefore_ = 0;  // the chest bar's stars before this win
  int32_t paid_ = 0;
  bool stored_ = false;
  bool buttonsShown_ = false;
  bool leaving_ = false;
};

// Opening and closing its pop-ups.
void ShowLevelSuccess();
void CloseLevelSuccess();

}  // namespace tw
