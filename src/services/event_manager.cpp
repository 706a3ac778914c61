// Analytics events.
#include "services/event_manager.h"

#include "platform/attribution.h"
#include "platform/log.h"
#include "player/task_manager.h"

namespace tw {
namespace {
// Funnels each form of Track into the overload taking Json, which logs the event, records it,
// hands it to the SDKs and then calls the registered sinks. The record, the sinks and the level
// source share one process-wide state, and no lock guards it here.
struct State {
  std::deque<TrackedEvent> sent;
  std::vector<std::pair<int, EventManager::Sink>> sinks;
  int nextId = 1;
  std::function<int()> levelSource;
};
State& S() {
  // Built on first use, so code that runs during static initialisation can already reach it.
  static State s;
  return s;
}
// The attribution SDK takes text values; the social SDK the parameters as they are.
void SendToSdks(const TrackedEvent& e) {
  std::map<std::string, std::string> text;
  // Null members are left out of the text form. Strings are copied raw because dump would wrap
  // them in quotes; the number 5 becomes the text 5.
  for (auto it = e.params.begin(); it != e.params.end(); ++it)
    if (!it.value().is_null())
      text[it.key()] = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
  Attribution::Sdk().SendEvent(e.name, text);
  AppEventsSdk& social = AppEvents::Sdk();
  if (social.IsInitialized()) social.LogAppEvent(e.name, e.params);
}
}  // namespace

namespace {
// The daily tasks' record reports through the analytics gate without knowing it.
[[maybe_unused]] const bool kTasksTracked = [] {
  TaskManager::trackEvent = [](const std::string& name, const std::map<std::string, std::string>& params) {
    EventManager::Track(name, params);
  };
  return true;
}();
}  // namespace

void EventManager::Track(const std::string& eventName) { Track(eventName, Json::object()); }

void EventManager::Track(const std::string& eventName, const Json& eventParams) {
  TrackedEvent e{eventName, eventParams.is_object() ? eventParams : Json::object()};
  Log::Info("Track event: " + e.name + " " + e.params.dump());
  auto& sent = S().sent;
  // Dropping the oldest entry before adding keeps the record at 256 events or fewer.
  if (sent.size() >= kSentKept) sent.pop_front();
  sent.push_back(e);
  SendToSdks(e);
  // Iterating over a copy lets a sink add or remove sinks while it runs; the change applies from
  // the next event on.
  auto sinks = S().sinks;
  for (auto& [id, sink] : sinks) sink(e);
}

void EventManager::Track(const std::string& eventName,
                         const std::map<std::string, std::string>& eventParams) {
  Json j = Json::object();
  for (auto& [k, v] : eventParams) j[k] = v;
  Track(eventName, j);
}

void EventManager::TrackJson(const std::string& eventName, const std::string& eventParamsString) {
  auto j = ParseJson(eventParamsString);
  if (!j || !j->is_object()) return;
  Track(eventName, *j);
}

void EventManager::TrackWithLevel(const std::string& eventName) {
  int level = S().levelSource ? S().levelSource() : 1;
  // Level 12 is sent as the text "12", not as a number.
  TrackJson(eventName, "{\"level\":\"" + std::to_string(level) + "\"}");
}

void EventManager::SetLevelSource(std::function<int()> source) { S().levelSource = std::move(source); }

int EventManager::AddSink(Sink sink) {
  // Ids count up and are not reused after a removal, so an old id cannot remove a newer sink.
  int id = S().nextId++;
  S().sinks.emplace_back(id, std::move(sink));
  return id;
}

void EventManager::RemoveSink(int id) {
  auto& v = S().sinks;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->first == id) {
      v.erase(it);
      // Erasing invalidates the iterator, so the loop must end here; an unknown id changes
      // nothing.
      return;
    }
}

const std::deque<TrackedEvent>& EventManager::Sent() { return S().sent; }
void EventManager::ClearSent() { S().sent.clear(); }

}  // namespace tw
