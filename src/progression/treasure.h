// A chest and its contents: draws a handful of props and coins, opens with a reveal and grants them.
#pragma once
#include <cstdint>

#include "platform/scene.h"

namespace tw {

struct TreasureContents {
  int32_t recall = 0, tip = 0, exchange = 0, coins = 0;
  bool operator==(const TreasureContents&) const = default;
};

class Treasure : public Behaviour {
 public:
  NodeRef boxImg;    // the closed chest
  NodeRef lightImg;  // glow, starts transparent
  NodeRef box2;      // the open chest
  NodeRef itemsObj;  // the contents, hidden and small at first
  NodeRef recallObj, recallText, tipObj, tipText, exchangeObj, exchangeText, coinsObj, coinsText;
  NodeRef animator;          // the node the opening animation plays on
  NodeRef system1, system2;  // two sparkle bursts
  NodeRef bigLight;
  int32_t recallCount = 0;
  int32_t tipCount = 0;
  int32_t exchangeCount = 0;
  int32_t coinsCount = 0;
  // The opening animation's flag: the chest idles until it is cleared.
  bool waiting = true;

  // The fixed contents of the very first chest.
  static constexpr int32_t kFirstTip = 2, kFirstExchange = 1, kFirstCoins = 44;
  static constexpr float kOpenMoment = 0.6f;  // from the start of the opening to the reveal
  static constexpr float kItemsHeight = 400.f;

  void Bind(Binder& b) override;
  void Awake() override;

  // Draw the contents and start the opening; one for each chest screen.
  void ShowLevelRewardAnima() { Open(); }
  void ShowFressCoinsAnima() { Open(); }
  void ShowPartyTreasureAnima() { Open(); }
  // Draws a chest's contents (the first chest of all holds fixed ones and clears that flag).
  static TreasureContents DrawContents();
  // Opens on these contents instead of drawing (a chest drawn and stored before it was shown).
  void Preset(const TreasureContents& contents);
  void GetReward();
  void GetRewardAd();
  // The reveal, at the opening moment of the animation.
  void Anima2();

  bool revealed() const { return revealed_; }

 private:
  void Open();
  void Random();
  static int32_t RandomCount();
  static int32_t RandomCoins();
  void Grant(int32_t times);
  void PlayBurst(const NodeRef& system);

  bool opened_ = false;
  bool preset_ = false;
  bool revealed_ = false;
};

}  // namespace tw
