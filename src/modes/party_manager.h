// The party hub's counts: lucky-slot spins today and party plays towards the hub's chest, each in its
// settings key; the day's count starts again at the first start-up of a new day.
#pragma once
#include <cstdint>

#include "platform/event.h"
#include "platform/singleton.h"

namespace tw {

class PartyManager : public Singleton<PartyManager> {
 public:
  // Raised after every change of a count.
  static inline Event<> OnTimesUpdate;

  int32_t luckPlayCount = 0;   // lucky-slot spins today
  int32_t totalPlayTimes = 0;  // party plays counted towards the chest

  static constexpr const char* LuckPlayCountKey = "LuckTodyCount";
  static constexpr const char* TotalPlayTimesKey = "PartyTotalPlayTimes";
  static constexpr const char* RefreshLuckDayTimeKey = "LuckRefreshTime";

  // Once at start-up: reads the counts and starts a new day's count when the day changed.
  void Init();
  void AddTotalPlayTimes();
  // One spin of the lucky slot, with its analytics event (free or paid, and how many came before).
  void AddLuckPlayTimes();
};

}  // namespace tw
