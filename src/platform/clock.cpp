/*
 * Converts between calendar dates and seconds since 1970, and answers what time it is now. Date
 * parts are worked out from the single seconds count at each call, with divisions that round down
 * so that times before 1970 work too. The current time is a fixed value if one is set, else the
 * system's local time plus an offset. That choice is kept in the current EngineState, so switching
 * states switches clocks.
 */
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/engine_state.h"

namespace tw {
namespace {

// Howard Hinnant's civil-date algorithms.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so a leap day comes last and one formula fits the month lengths.
  // 1970-01-01 counts as year 1969: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

// The inverse of DaysFromCivil. Day 0 gives doe 135080, yoe 369, doy 306 and mp 10, hence January
// 1; the return then moves the March-based year 1969 on to 1970.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// Rounds down where plain division rounds toward zero. Second -1 thus belongs to day -1, and its
// hour is (-1 + 86400) / 3600 = 23.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Clock {
  bool fixed = false;
  bool follow = false;
  DateTime now;
  double offset = 0;  // StartAt: seconds added to the system's time
};
Clock& C() { return EngineState::Current().Get<Clock>(); }

DateTime SystemNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto us = duration_cast<microseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(FloorDiv(us, 1000000));
  std::tm local{};
  localtime_r(&secs, &local);
  DateTime t;
  // The UTC offset is added once, here, so the calendar methods need no time zone.
  t.seconds = static_cast<int64_t>(secs) + local.tm_gmtoff;
  t.fraction = static_cast<double>(us - static_cast<int64_t>(secs) * 1000000) / 1e6;
  return t;
}

}  // namespace

int DateTime::Year() const { return static_cast<int>(CivilFromDays(FloorDiv(seconds, 86400)).y); }
int DateTime::Month() const { return static_cast<int>(CivilFromDays(FloorDiv(seconds, 86400)).m); }
int DateTime::Day() const { return static_cast<int>(CivilFromDays(FloorDiv(seconds, 86400)).d); }
int DateTime::Hour() const { return static_cast<int>((seconds - FloorDiv(seconds, 86400) * 86400) / 3600); }
int DateTime::Minute() const { return static_cast<int>((seconds - FloorDiv(seconds, 3600) * 3600) / 60); }
int DateTime::Second() const { return static_cast<int>(seconds - FloorDiv(seconds, 60) * 60); }
int DateTime::DayOfWeek() const {
  const int64_t days = FloorDiv(seconds, 86400);
  // The remainder runs from -6 to 6, and adding 11 keeps it positive: day 0 gives 4, day -1 gives
  // 3 (Wednesday).
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
  DateTime t;
  t.seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
              hour * 3600 + minute * 60 + second;
  return t;
}

DateTime DateTime::AddSeconds(double s) const {
  double total = fraction + s;
  // Rounding down keeps the fraction from going negative: 0.25 - 0.5 = -0.25 splits into -1 and
  // 0.75.
  double whole = std::floor(total);
  DateTime t;
  t.seconds = seconds + static_cast<int64_t>(whole);
  t.fraction = total - whole;
  return t;
}

DateTime DateTime::Date() const {
  DateTime t;
  t.seconds = FloorDiv(seconds, 86400) * 86400;
  return t;
}

std::string DateTime::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", Year(), Month(), Day(), Hour(), Minute(),
                Second());
  return buf;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  // yyyy-MM-dd HH:mm:ss, exactly 19 characters
  if (text.size() != 19) return std::nullopt;
  auto digits = [&](size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s;
  if (!digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' || !digits(8, 2, d) ||
      text[10] != ' ' || !digits(11, 2, h) || text[13] != ':' || !digits(14, 2, mi) || text[16] != ':' ||
      !digits(17, 2, s))
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The table allows February 29 in any year, so the leap test must refuse 2023-02-29 separately.
  if (d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap)) return std::nullopt;
  return FromCivil(y, mo, d, h, mi, s);
}

DateTime WallClock::Now() {
  if (C().fixed) return C().now;
  DateTime t = SystemNow();
  return C().offset == 0 ? t : t.AddSeconds(C().offset);
}

void WallClock::Set(DateTime now) {
  C().fixed = true;
  C().now = now;
}

void WallClock::Advance(double seconds) {
  // A running clock is fixed at its present reading first; from then on real time no longer moves
  // it.
  if (!C().fixed) Set(Now());
  C().now = C().now.AddSeconds(seconds);
}

void WallClock::StartAt(DateTime now) {
  C().fixed = false;
  C().offset = now.TotalSeconds() - SystemNow().TotalSeconds();
}

void WallClock::UseSystem() {
  C().fixed = false;
  C().follow = false;
  C().offset = 0;
}

void WallClock::FollowGameTime(bool follow) {
  // Fixing the time at once keeps real time from slipping in before the first Elapse. Switching
  // off leaves the time fixed until UseSystem or StartAt releases it.
  if (follow && !C().fixed) Set(Now());
  C().follow = follow;
}

bool WallClock::followsGameTime() { return C().follow; }
bool WallClock::isFixed() { return C().fixed; }

void WallClock::Elapse(double seconds) {
  if (C().follow) Advance(seconds);
}

int64_t WallClock::UnixNow() {
  using namespace std::chrono;
  int64_t real = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  if (!C().fixed && C().offset == 0) return real;
  // Both readings are local, so the time zone cancels out and only the injected shift is added to
  // the UTC count.
  return real + static_cast<int64_t>(std::floor(Now().TotalSeconds() - SystemNow().TotalSeconds()));
}

}  // namespace tw
