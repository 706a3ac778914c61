// The one way analytics events leave the game: to the attribution SDK and, once it is up, the social
// SDK (platform/attribution.h), and to the sinks registered here; the in-process record logs them
// as debug lines and keeps the latest ones for tests.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/json.h"

namespace tw {

struct TrackedEvent {
  std::string name;
  Json params;  // an object of text or number members
};

class EventManager {
 public:
  static void Track(const std::string& eventName);
  static void Track(const std::string& eventName, const Json& eventParams);
  static void Track(const std::string& eventName, const std::map<std::string, std::string>& eventParams);
  // Parameters as the text of a JSON object; text that does not parse sends nothing.
  static void TrackJson(const std::string& eventName, const std::string& eventParamsString);
  // One parameter "level" = the current level number as decimal text.
  static void TrackWithLevel(const std::string& eventName);
  // Where TrackWithLevel reads the current level: the game controller sets it while it lives
  // (services sit below the screens and cannot ask it). Unset, the level is 1.
  static void SetLevelSource(std::function<int()> source);

  // Sinks (attribution and social SDKs add theirs). Each gets every event, in order of adding.
  using Sink = std::function<void(const TrackedEvent&)>;
  static int AddSink(Sink sink);
  static void RemoveSink(int id);

  // Counters that turn into events (the attribution and social SDKs' funnel).
  static constexpr const char* getRewardCountKey = "GetRewardCountKey";
  static constexpr const char* usePropCountKey = "UsePropCountKey";
  static void GetRewardAd();    // a rewarded video started
  static void UseProp();        // a prop was used in a level
  static void FinishLevel10();  // the highest level became 10

  // Launch and pause bookkeeping: opens per day, days since install, time played per day.
  static constexpr const char* LastOpenTime = "LAST_OPEN_TIME";
  static constexpr const char* InstallTime = "INSTALL_TIME";
  static constexpr const char* TodayFirstOpenTime = "TODAY_FIRST_OPEN_TIME";
  static constexpr const char* TodayOpenTimes = "TODAY_OPEN_TIMES";
  static constexpr const char* AllOpenTimes = "All_OPEN_TIMES";
  static constexpr const char* TodayStayTime = "TODAY_STAY_TIME";
  static constexpr const char* SevenAlready = "SEVEN_ALREADY";
  static constexpr const char* TwoHourInDay = "TWO_HOUR_IN_DAY";
  static constexpr const char* OneHalfHourInDay = "ONE_HALF_HOUR_IN_DAY";
  static constexpr const char* OneHourInDay = "ONE_HOUR_IN_DAY";
  static void MarkLaunchEvent();   // the app gained focus
  static void ApplicationPause();  // the app went to the background

  // The in-process record: the last kSentKept events sent, oldest first. Bounded, because the game
  // runs for hours and nothing but tests reads it.
  static constexpr size_t kSentKept = 256;
  static const std::deque<TrackedEvent>& Sent();
  static void ClearSent();
};

}  // namespace tw
