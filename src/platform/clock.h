// The wall clock (dates, day stamps, countdowns), separate from frame time and injectable by tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// A local date-time with second precision, stored as seconds since 1970-01-01 00:00:00 of the
// local calendar (no time zone arithmetic: what the player's phone shows is what we store).
struct DateTime {
  int64_t seconds = 0;
  double fraction = 0.0;  // sub-second part, for elapsed-time arithmetic

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  // 0 = Sunday .. 6 = Saturday.
  int DayOfWeek() const;
  double TotalSeconds() const { return static_cast<double>(seconds) + fraction; }

  static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  DateTime AddSeconds(double s) const;
  DateTime Date() const;  // midnight of the same day

  // "yyyy-MM-dd HH:mm:ss"
  std::string ToString() const;
  // Reads exactly the form above; anything else is absent.
  static std::optional<DateTime> Parse(std::string_view text);

  friend bool operator==(const DateTime& a, const DateTime& b) {
    return a.seconds == b.seconds && a.fraction == b.fraction;
  }
  friend auto operator<=>(const DateTime& a, const DateTime& b) {
    return a.TotalSeconds() <=> b.TotalSeconds();
  }
};

class WallClock {
 public:
  // The phone's local time now, or the time a test or a flag set.
  static DateTime Now();
  // Fixes "now" (tests); it stays until advanced or cleared.
  static void Set(DateTime now);
  static void Advance(double seconds);
  // Runs from `now` in real time (the --now flag of a run in real time).
  static void StartAt(DateTime now);
  // Back to the system's own time: no fixed time, no offset, not following game time.
  static void UseSystem();
  // When on, "now" moves only with game time: each engine frame advances it by the frame's length
  // (headless --fast runs and the test harness), starting from the time fixed or, if none, the time
  // it was switched on. A run on a stepped clock then meets the same days and countdowns every time.
  static void FollowGameTime(bool follow);
  static bool followsGameTime();
  static bool isFixed();
  // Called by the engine once a frame; moves "now" only while it follows game time.
  static void Elapse(double seconds);
  // Seconds since the Unix epoch in UTC (for servers and records that want absolute time); an
  // injected "now" moves it by as much as it moves the local time.
  static int64_t UnixNow();
};

}  // namespace tw
