// The party's daily allowances and its chest count: quick matches left today, lucky-slot spins today,
// and party plays towards the hub's chest. Kept in the settings store; the day's reset happens at
// start-up only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/singleton.h"
#include "player/user_data.h"

namespace tw {

class PartyManager : public Singleton<PartyManager> {
 public:
  // Raised after every change of a count.
  static inline Event<> OnTimesUpdate;

  int32_t luckPlayCount = 0;   // lucky-slot spins today
  int32_t fastTimes = 3;       // quick matches left today
  int32_t totalPlayTimes = 0;  // party plays towards the chest

  static constexpr const char* LuckPlayCountKey = "LuckTodyCount";
  static constexpr const char* FastTimesKey = "PartyFastTimes";
  static constexpr const char* TotalPlayTimesKey = "PartyTotalPlayTimes";
  static constexpr const char* RefreshLuckDayTimeKey = "LuckRefreshTime";
  static constexpr const char* RefreshFastDayTimeKey = "FastRefreshTime";
  static constexpr const char* RewardCountKey = "PartyRewardCount";  // numbers the games' rewards
  static constexpr const char* StoredSpinKey = "LuckStoredSpin";     // a spin taken, not yet paid

  static constexpr int32_t kFastPerDay = 3;
  static constexpr int32_t kTreasurePlays = 10;

  void Init();
  void AddTotalPlayTimes();
  // Every lucky-slot spin: the analytics event of a free or a paid spin, then the count.
  void AddLuckPlayTimes();
  void SubFastTimes();
  // The tasks tab's red dot: a free spin or the day's first quick match is waiting (where open).
  bool HaveFreePlayTimes() const;
  // The home page's party dot: a free spin or any quick match left today.
  bool PartyHasFreePlay() const { return luckPlayCount == 0 || fastTimes > 0; }
  bool CanGetTreasure() const { return totalPlayTimes > kTreasurePlays - 1; }
  void GetTreasure();
  // The quick match from a daily task: locked below level 26, otherwise as the hub's button.
  void ShowQuick();
  // The hub's quick-match entry, shared by the hub and the tasks: opens at once with the whole day
  // left, asks for a video at 1 or 2 left, does nothing at 0. Answers whether it did anything.
  static bool OpenFast(bool fromTask);
  // The video for one more quick match; `track` sends the daily task's analytics event.
  static void WatchForFast(bool track);

  // A party game's reward is paid when the game ends, through the grant journal under a number of
  // its own, which is answered; the reward pop-up only shows it (a video's doubling pays once more
  // under that name and "-x2").
  static std::string GrantReward(const CommonRewardModel& reward);
  // A lucky-slot spin: its price and its plays are taken in one commit with the spin stored, and
  // its name in the grant journal answered; PaySpin pays what the reels showed under it. A spin a
  // kill interrupted before its payment is void: the next start returns its price (SettleSpin).
  std::string TakeSpin(int32_t price);
  static void PaySpin(const std::string& grantId, const CommonRewardModel& reward);
  // From the start-up sequence: ends a stored spin, paid or void.
  static void SettleSpin();

 private:
  void Store(const char* key, int32_t value);
};

}  // namespace tw
