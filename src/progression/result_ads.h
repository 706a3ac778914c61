// The advertising calls of the result, chest and pause screens. The advertising manager fills the slots
// when it starts; until then no video is ever ready and no medium rectangle is shown.
#pragma once
#include <functional>
#include <string>

namespace tw {

struct ResultAds {
  // ShowRewarded: a video for the reward kind ("LevelSuccess", "LevelFailContinue", "LevelReward"),
  // true when it started; onRewarded runs only when the reward is granted, onClosed once when the
  // video goes away (after onRewarded when there was one).
  // waits for the rewarded video (MaxRewardedAd)
  static inline std::function<bool(const std::string& kind, std::function<void()> onRewarded,
                                   std::function<void()> onClosed)>
      ShowRewarded;
  static inline std::function<bool()> ShouldShowMrecAd;  // waits for the ad manager (MaxAdManager)
  static inline std::function<void()> ShowMrecAdSlot;    // waits for the medium rectangle (MaxMrecAd)
  static inline std::function<void()> HideMrecAdSlot;    // waits for the medium rectangle (MaxMrecAd)

  // Plays a rewarded video, or shows the toast "Loading ads" and answers false when none can play
  // (onClosed does not run then: the caller is still in charge).
  static bool ShowRewardedAd(const std::string& kind, std::function<void()> onRewarded,
                             std::function<void()> onClosed = {});
  // Shows the medium rectangle when the advertising side allows it.
  static void ShowMrecAd();
  static void HideMrecAd();
  static void Clear();
};

}  // namespace tw
