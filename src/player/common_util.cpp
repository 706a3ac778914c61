// Shared helpers over the settings store and the wall clock.
#include "player/common_util.h"

#include <charconv>
#include <cmath>

#include "platform/hash.h"
#include "platform/settings_store.h"

namespace tw {
namespace common_util_detail {
// Turns values into text, keeps flags, counters and time stamps in the settings store, and
// measures and formats spans of seconds. Stamps are written as DateTime text by NoteDatetime and
// parsed back by ReadLocalDate and CheckIsNewDay, so the written form must stay parseable. Both
// readers treat an unreadable stamp like an absent one, and a span that would be negative comes
// out as 0.
std::string ToText(std::string_view v) { return std::string(v); }
std::string ToText(bool v) { return v ? "true" : "false"; }
std::string ToText(int64_t v) { return std::to_string(v); }
std::string ToText(double v) {
  // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
  // and adds no terminating zero; hence the end taken from r.ptr.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace common_util_detail

namespace {
// Whole part of a count of seconds; out-of-range or NaN inputs land on the nearest sane value.
int64_t Whole(double v) {
  // Casting NaN or a value beyond int64_t is undefined, so those cases are settled before the
  // cast.
  if (std::isnan(v)) return 0;
  if (v >= 9.0e18) return INT64_MAX;
  if (v <= -9.0e18) return INT64_MIN;
  return static_cast<int64_t>(v);  // toward zero
}
}  // namespace

std::string CommonUtil::UserMd5(std::string_view str) { return Md5HexUpper(str); }

void CommonUtil::SetPlayerPrefsBool(std::string_view key, bool value) {
  SettingsStore::SetInt(key, value ? 1 : 0);
}

bool CommonUtil::GetPlayerPrefsBool(std::string_view key, bool defaultValue) {
  return SettingsStore::GetInt(key, defaultValue ? 1 : 0) == 1;
}

DateTime CommonUtil::ReadLocalDate(std::string_view key) {
  if (SettingsStore::HasKey(key)) {
    if (auto stored = DateTime::Parse(SettingsStore::GetString(key))) return *stored;
  }
  // Read once, so the stored and the returned time agree.
  const DateTime now = WallClock::Now();
  NoteDatetime(now, key);
  return now;
}

void CommonUtil::NoteDatetime(const DateTime& dateTime, std::string_view key) {
  SettingsStore::SetString(key, dateTime.ToString());
}

void CommonUtil::NoteCurrentDatetime(std::string_view key) { NoteDatetime(WallClock::Now(), key); }

double CommonUtil::SubTime(const DateTime& date) {
  const double d = WallClock::Now().TotalSeconds() - date.TotalSeconds();
  return d > 0 ? d : 0;
}

bool CommonUtil::CheckIsNewDay(std::string_view key) {
  if (!SettingsStore::HasKey(key)) return true;
  auto stored = DateTime::Parse(SettingsStore::GetString(key));
  if (!stored) return true;  // unreadable stamp: as if none was written
  const DateTime now = WallClock::Now();
  // The year counts too: the same day and month of an earlier year is another day.
  return now.Day() != stored->Day() || now.Month() != stored->Month() || now.Year() != stored->Year();
}

void CommonUtil::NoteNewDay(std::string_view key) { NoteCurrentDatetime(key); }

int32_t CommonUtil::GetIncrCount(std::string_view key) {
  const int32_t v = SettingsStore::GetInt(key, 1);
  // At the largest value the count stays put instead of overflowing.
  SettingsStore::SetInt(key, v == INT32_MAX ? v : v + 1);
  return v;
}

double QORVCommonUtil::TimeSubNow(const DateTime& date) {
  const double d = date.TotalSeconds() - WallClock::Now().TotalSeconds();
  return d > 0 ? d : 0;
}

std::string QORVCommonUtil::FormatTime(double second) {
  const int64_t hours = Whole(second / 3600);
  // 3725 s is 62 whole minutes, and 62 % 60 leaves 2 beside the hour.
  const int64_t minutes = Whole(second / 60) % 60;
  // An infinite input makes fmod return NaN, which Whole turns into 0.
  const int64_t seconds = Whole(std::fmod(second, 60.0));
  return std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
}

std::string QORVCommonUtil::FormatTime2(double second) {
  const int64_t minutes = Whole(second / 60) % 60;
  const int64_t seconds = Whole(std::fmod(second, 60.0));
  return std::to_string(minutes) + ":" + std::to_string(seconds);
}

}  // namespace tw
