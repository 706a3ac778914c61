// Advertising: the SDK's start, one controller per ad kind (each keeps one ad loaded, retrying after
// 2, 4, 8 … 64 s), the rules that decide whether an ad may show, and the ad events for analytics.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/event.h"
#include "platform/scene.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"

namespace tw {

// What a rewarded video pays for; its name goes into the "ad_rewarded" event.
enum class RewardedAdReward : int32_t {
  Unknown = 0,
  LevelFailContinue = 1,
  LevelReward = 2,
  FreeProps = 3,
  FreeCoins = 4,
  UnlockSkin = 5,
  PartyReward = 6,
  PartyFastTimes = 7,
  Task = 8,
  LevelSuccess = 9,
  grid = 10,
};
const char* RewardedAdRewardName(RewardedAdReward reward);

class MaxAdManager : public Singleton<MaxAdManager> {
 public:
  static constexpr const char* lastAdTimeKey = "last_ad_time";

  // Gives the SDK its key and starts it; the controllers start once it is up.
  void Init();
  bool sdkInitialized() const { return sdkInitialized_; }

  static bool ShouldShowInterstitialAd();
  static bool ShouldShowBannerAd();
  static bool ShouldShowMrecAd();

  // One ad event: "network", "count" for the three show events, "code" when not 0.
  static void Log(const std::string& adUnitId, const std::string& eventName, int errorCode = 0);
  static std::string GetNetworkName(const std::string& adUnitId);

  // The highest level reached, asked of the game controller (services sit below it); unset, the
  // stored "Level-Index".
  static void SetMaxLevelSource(std::function<int32_t()> source);
  static int32_t MaxLevel();

 private:
  bool sdkInitialized_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Seconds before the next load after `retryAttempt` failures in a row: 2^min(6, n).
float AdRetryDelay(int32_t retryAttempt);

class MaxInterstitialAd : public Singleton<MaxInterstitialAd> {
 public:
  int32_t retryAttempt = 0;

  void Start();
  bool started() const { return started_; }
  bool IsReady() const;
  // Shows the loaded ad; without one nothing happens (and the interval is not restarted).
  void ShowAd();

 private:
  void Load();
  void OnNotice(const AdNotice& n);
  std::string unit_;
  bool started_ = false;
  Subscription notices_;
  TimerHandle retry_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class MaxRewardedAd : public Singleton<MaxRewardedAd> {
 public:
  using OnRewarded = std::function<void()>;
  int32_t retryAttempt = 0;
  RewardedAdReward reward = RewardedAdReward::Unknown;

  // Raised when a video was asked for and none is loaded: the game shows the toast "Loading ads".
  static inline Event<> OnNotReady;

  void Start();
  bool started() const { return started_; }
  bool IsReady() const;
  // Plays the loaded video for `_reward`; `completion` runs once, when the reward is granted. With
  // an `owner`, nothing is called once that node is gone. `onClosed` runs once when the video goes
  // away (after `completion` when it paid, also when it failed to show). Answers false and raises
  // OnNotReady, calling nothing, when no video is loaded.
  bool ShowAd(OnRewarded completion, RewardedAdReward _reward, Node* owner = nullptr,
              std::function<void()> onClosed = {});

 private:
  void Load();
  void OnNotice(const AdNotice& n);
  void Granted();
  void Ended();
  std::string unit_;
  bool started_ = false;
  OnRewarded onAdRewarded_;
  std::function<void()> onClosed_;
  NodeRef owner_;
  bool hasOwner_ = false;
  bool rewardPending_ = false;  // a video was shown and has not paid yet
  Subscription notices_;
  TimerHandle retry_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The banner and the medium rectangle work alike: one view per unit, made at start, shown and
// hidden by the screens, its notices logged under the kind's prefix ("banner", "mrec").
class AdView {
 public:
  bool started() const { return started_; }
  void ShowAd();
  void HiddenAd();

 protected:
  void StartView(AdFormat format, const std::string& unit, const std::string& prefix);

 private:
  std::string unit_;
  bool started_ = false;
  Subscription notices_;
};

class MaxBannerAd : public AdView, public Singleton<MaxBannerAd> {
 public:
  void Start();
};

class MaxMrecAd : public AdView, public Singleton<MaxMrecAd> {
 public:
  void Start();
};

}  // namespace tw
