// The level screen's controls: title, piggy-bank count, star bar, pause, piggy and chest buttons, and the
// recall, tip and exchange props with their counts and the one-second lock.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/countdown.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace tw {

class ScoreProgress;

// FreeProps.PropType: what the shop is asked to offer.
enum class PropType : int32_t { None = 0, Recall = 1, Tip = 2, Exchange = 3 };

class GamePlayUI : public Behaviour {
 public:
  NodeRef bg;
  NodeRef title;
  NodeRef recallFree, recallFreeText, recallAddText;
  NodeRef tipFree, tipFreeText, tipAddText;
  NodeRef exchangeFree, exchangeFreeText, exchangeAddText;
  NodeRef recallBtnImage, tipBtnImage, exchangeBtnImage;
  std::string recellSprite = "emoji/21A9";
  std::string tipSprite = "emoji/1F4A1";
  std::string exchangeSprite = "emoji/1F500";
  std::string disableSprite = "emoji/1F512";
  NodeRef treasureAnima;
  NodeRef treasureAdIcon;
  NodeRef treasureTime;
  NodeRef treasureTimeText;
  NodeRef piggyText;
  NodeRef piggyTarget;
  NodeRef scoreProgressT;  // the star bar's node
  bool functionTime = false;
  static constexpr const char* treasureKey = "TreasureKey";
  int32_t leftTime = 0;
  // The buttons.
  NodeRef pauseBtn, piggyBtn, treasureBtn, recallBtn, tipBtn, exchangeBtn;
  // The chest animation's flag "TreasureAble": the chest is ready and a video can pay for it.
  bool treasureAble = false;

  static constexpr int32_t kTreasureCooldown = 600;
  static constexpr float kPropLockSeconds = 1.f;

  // A rewarded video is loaded (the chest's ad badge).
  static bool RewardedAdReady();

  void Bind(Binder& b) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  ScoreProgress* scoreProgress() const;

  void RefreshHelp();
  void RefreshUI();
  void FunctionLock();
  void PressRecall();
  void PressTip();
  void PressExchange();
  void PressPiggyBank();
  void PressPause();
  void PressOpenTreasure();
  void CheckTreasure();
  void ResetTreasureTime();
  void CollectionCoins(Vec2 pos);
  void OnPiggyCoinsChange(int32_t coins);
  void OnSkinUpdate();

  // Whether a prop's button shows its own picture (not the disabled one).
  bool Usable(PropType prop) const;

 private:
  void PressProp(PropType prop);
  void SetTreasureAble(bool able);
  void ShowTreasure(std::optional<int64_t> secondsLeft);
  // The time stored under "TreasureKey"; none while nothing is stored.
  static std::optional<DateTime> TreasureReadyAt();
  std::vector<Subscription> shown_;
  Countdown treasureCountdown_{&GamePlayUI::TreasureReadyAt};
};

}  // namespace tw
