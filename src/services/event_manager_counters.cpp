// The events the event manager derives itself: counters, counted opens and time played per day.
#include "platform/log.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "services/event_manager.h"

namespace tw {
namespace {

// Sends `eventName` on the call after the stored count reached `limit`, and on every later one.
void CountTowards(const char* key, int32_t limit, const char* eventName) {
  int32_t n = SettingsStore::GetInt(key, 0);
  if (n + 1 <= limit)
    SettingsStore::SetInt(key, n + 1);
  else
    EventManager::Track(eventName);
}

int DayOfYear(const DateTime& t) {
  return static_cast<int>((t.Date().seconds - DateTime::FromCivil(t.Year(), 1, 1).seconds) / 86400) + 1;
}

bool Flag(const char* key) { return SettingsStore::HasKey(key); }

}  // namespace

void EventManager::GetRewardAd() { CountTowards(getRewardCountKey, 2, "fb_mobile_add_to_wishlist"); }
void EventManager::UseProp() { CountTowards(usePropCountKey, 4, "fb_mobile_initiated_checkout"); }
void EventManager::FinishLevel10() { Track("fb_mobile_add_to_cart"); }

void EventManager::MarkLaunchEvent() {
  // The launch's counters and times in one commit: one disk sync at start instead of one per key,
  // and a kill leaves all of them or none.
  SettingsStore::Batch([] {
    if (!SettingsStore::HasKey(InstallTime)) {
      CommonUtil::NoteCurrentDatetime(InstallTime);
      CommonUtil::NoteCurrentDatetime(TodayFirstOpenTime);
      SettingsStore::SetInt(TodayOpenTimes, 1);
      SettingsStore::SetInt(AllOpenTimes, 1);
    } else if (CommonUtil::SubTime(CommonUtil::ReadLocalDate(LastOpenTime)) < 600) {
      return;  // back within ten minutes: the same open
    }
    CommonUtil::NoteCurrentDatetime(LastOpenTime);
    double sinceInstall = CommonUtil::SubTime(CommonUtil::ReadLocalDate(InstallTime));
    DateTime first = CommonUtil::ReadLocalDate(TodayFirstOpenTime);  // stores now when absent
    DateTime now = WallClock::Now();
    bool sameDay = DayOfYear(now) == DayOfYear(first);
    if (!sameDay) {
      CommonUtil::NoteCurrentDatetime(TodayFirstOpenTime);
      SettingsStore::SetInt(TodayOpenTimes, 0);
      SettingsStore::DeleteKey(TodayStayTime);
      SettingsStore::DeleteKey(TwoHourInDay);
      SettingsStore::DeleteKey(OneHalfHourInDay);
      SettingsStore::DeleteKey(OneHourInDay);
    }
    int32_t today = SettingsStore::GetInt(TodayOpenTimes, 0);
    SettingsStore::SetInt(TodayOpenTimes, today + 1);
    int32_t all = SettingsStore::GetInt(AllOpenTimes, 0);
    SettingsStore::SetInt(AllOpenTimes, all + 1);
    if (sinceInstall < 432000 && all == 2) Track("open_three_times_five_day");
    if (sinceInstall > 604800 && !Flag(SevenAlready)) {
      Track("open_after_seven_day");
      SettingsStore::SetInt(SevenAlready, 1);
    }
    if (sameDay) {
      if (today == 1) Track("open_two_times_one_day");
      if (today == 4) Track("open_five_times_one_day");
    }
  });
}

void EventManager::ApplicationPause() {
  double played = 0;
  if (!SettingsStore::HasKey(LastOpenTime))
    CommonUtil::NoteCurrentDatetime(LastOpenTime);
  else
    played = CommonUtil::SubTime(CommonUtil::ReadLocalDate(LastOpenTime));
  if (!SettingsStore::HasKey(TodayStayTime)) {
    SettingsStore::SetFloat(TodayStayTime, static_cast<float>(played));
  } else {
    double total = SettingsStore::GetFloat(TodayStayTime) + played;
    SettingsStore::SetFloat(TodayStayTime, static_cast<float>(total));
    // One stay event per pause at most; the lower marks follow on later pauses.
    if (total > 7200 && !Flag(TwoHourInDay)) {
      Track("stay_two_hour_one_day");
      SettingsStore::SetInt(TwoHourInDay, 1);
    } else if (total > 5400 && !Flag(OneHalfHourInDay)) {
      Track("stay_one_half_hour_one_day");
      SettingsStore::SetInt(OneHalfHourInDay, 1);
    } else if (total > 3600 && !Flag(OneHourInDay)) {
      Track("stay_one_hour_one_day");
      SettingsStore::SetInt(OneHourInDay, 1);
    }
  }
  CommonUtil::NoteCurrentDatetime(LastOpenTime);
}

}  // namespace tw
