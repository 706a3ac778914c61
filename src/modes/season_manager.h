// The weekly season: Monday 00:00 to the next Monday 00:00 on the phone's local clock, the time left
// in it, and the notice (and reset of trophies and pass) when a new one has begun.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/singleton.h"

namespace tw {

class SeasonManager : public Singleton<SeasonManager> {
 public:
  static constexpr int32_t duration = 604800;  // a season's length on the calendar (7 days)
  static inline Event<> OnLeftTimeUpdate;      // every second while the clock runs
  static inline Event<> OnNewSeasonStartedDelegate;
  int32_t leftTime = 0;

  // Starts the one-second clock (first tick at once); a second call does nothing.
  void Start();
  // One tick: the time left is read afresh from the wall clock, so a suspended app, a changed
  // clock or a week's end while the game runs all read right; past the end it is the next season's.
  void CountDown();

  // Midnight of the Monday that begins the week of `now` (Sunday is the week's last day).
  static DateTime GetSeasonStartTime(const DateTime& now);
  static DateTime GetSeasonStartTime() { return GetSeasonStartTime(WallClock::Now()); }
  static DateTime GetSeasonEndTime(const DateTime& now) {
    return GetSeasonStartTime(now).AddSeconds(duration);
  }
  // Seconds that really pass from local time `from` to local time `to`: the calendar difference
  // less an hour skipped, or plus an hour repeated, by a daylight-saving change between them.
  static int64_t ElapsedSeconds(const DateTime& from, const DateTime& to);
  // Whole seconds from `now` to the end of its season.
  static int32_t LeftTimeAt(const DateTime& now);

  std::string GetSeasonLeftTimeStr() const;

  // A week change not applied yet is applied now, exactly once: trophies and pass start over (their
  // notices raised), the time is stored and the delegate raised; the player is told on the season
  // pages. Runs at start, on resume, on the clock's tick, before trophies are booked or a step is
  // claimed, and on the season pages, so nothing earned in a new week is counted in the old one.
  // True when it applied one. A first start only stores the time.
  bool ApplyNewSeason();
  // The season pages: a week change is applied, and a notice due is shown.
  void CheckAlertNewSeason();
  // From the start-up sequence: applies a week change the app was closed over and watches resumes.
  void WatchResumes();
  // "yyyy-MM-dd" of the running season's first day: the pass's grants are named by it.
  static std::string SeasonName();
  // The reset itself (trophies to 0, the pass rebuilt), with its notices.
  static void ResetSeason();

 private:
  Lifetime lifetime_;
  bool started_ = false;
  bool noticeDue_ = false;  // a week change was applied and the season pages have not told it yet
  Subscription resumed_;
  DateTime seasonStart_;
};

}  // namespace tw
