// The one way analytics events leave the game. Delivered to the sinks registered here; the
// in-process sink logs them as debug lines and keeps the latest ones for tests.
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

  // The in-process record: the last kSentKept events sent, oldest first. Bounded, because the game
  // runs for hours and nothing but tests reads it.
  static constexpr size_t kSentKept = 256;
  static const std::deque<TrackedEvent>& Sent();
  static void ClearSent();
};

}  // namespace tw
