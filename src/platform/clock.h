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
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.TotalSeconds() <=> b.TotalSeconds(); }
};

class WallClock {
 public:
  // The phone's local time now, or the time a test set.
  static DateTime Now();
  // Fixes "now" (tests); it stays until advanced or cleared.
  static void Set(DateTime now);
  static void Advance(double seconds);
  static void UseSystem();
  // Seconds since the Unix epoch in UTC (for servers and records that want absolute time).
  static int64_t UnixNow();
};

}  // namespace tw
