// Shared helpers: stored local times and day stamps, settings flags and counters, hashes, shuffles.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/random.h"

namespace tw {

// Analytics parameters, as text.
using EventParams = std::map<std::string, std::string>;

namespace common_util_detail {
std::string ToText(std::string_view v);
std::string ToText(bool v);
std::string ToText(int64_t v);
std::string ToText(double v);
template <typename T>
std::string AnyToText(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return ToText(v);
  else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    return ToText(static_cast<int64_t>(v));
  else if constexpr (std::is_floating_point_v<T>)
    return ToText(static_cast<double>(v));
  else
    return ToText(std::string_view(v));
}
}  // namespace common_util_detail

class CommonUtil {
 public:
  // MD5 of the UTF-8 bytes, 32 upper-case hex digits.
  static std::string UserMd5(std::string_view str);

  // Flags are integers: true exactly when the stored value is 1.
  static void SetPlayerPrefsBool(std::string_view key, bool value);
  static bool GetPlayerPrefsBool(std::string_view key, bool defaultValue);

  // A one-entry parameter map for analytics.
  template <typename T>
  static EventParams EventDic(std::string_view str1, const T& obj) {
    return {{std::string(str1), common_util_detail::AnyToText(obj)}};
  }

  // The time stored under `key`; when absent (or not of the stored form) now is stored and returned.
  static DateTime ReadLocalDate(std::string_view key);
  static void NoteDatetime(const DateTime& dateTime, std::string_view key);
  static void NoteCurrentDatetime(std::string_view key);
  // Seconds from `date` to now; 0 when `date` lies in the future.
  static double SubTime(const DateTime& date);

  // True when no day was stamped under `key` or the stamp is from another calendar day (local
  // midnight). Testing never writes the stamp: the owner refreshes, then calls NoteNewDay.
  static bool CheckIsNewDay(std::string_view key);
  static void NoteNewDay(std::string_view key);

  // In place, from the game's random engine (seeded in tests).
  template <typename T>
  static void Shuffle(std::vector<T>& list) {
    int n = static_cast<int>(list.size());
    while (n > 1) {
      const int k = Random::Range(0, n);
      --n;
      using std::swap;
      swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
    }
  }

  // Answers the stored count (1 when absent) and stores it + 1.
  static int32_t GetIncrCount(std::string_view key);
};

// The second helper class of the game; where it shares an operation with CommonUtil the two agree.
class QORVCommonUtil {
 public:
  static std::string UserMd5(std::string_view str) { return CommonUtil::UserMd5(str); }
  static void SetPlayerPrefsBool(std::string_view key, bool value) {
    CommonUtil::SetPlayerPrefsBool(key, value);
  }
  static bool GetPlayerPrefsBool(std::string_view key, bool defaultValue) {
    return CommonUtil::GetPlayerPrefsBool(key, defaultValue);
  }
  template <typename T>
  static EventParams EventDic(std::string_view str1, const T& obj) {
    return CommonUtil::EventDic(str1, obj);
  }
  static DateTime ReadLocalDate(std::string_view key) { return CommonUtil::ReadLocalDate(key); }
  static void NoteDatetime(const DateTime& dateTime, std::string_view key) {
    CommonUtil::NoteDatetime(dateTime, key);
  }
  static void NoteCurrentDatetime(std::string_view key) { CommonUtil::NoteCurrentDatetime(key); }

  // Seconds from `date` to now, 0 when `date` lies in the future.
  static double NowSubTime(const DateTime& date) { return CommonUtil::SubTime(date); }
  // Seconds from now to `date`, 0 when `date` has passed.
  static double TimeSubNow(const DateTime& date);
  // "h:m:s" without leading zeros (3725 -> "1:2:5").
  static std::string FormatTime(double second);
  // "m:s" without leading zeros, hours dropped (3725 -> "2:5").
  static std::string FormatTime2(double second);
};

}  // namespace tw
