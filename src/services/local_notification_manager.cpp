// Local notifications.
#include "services/local_notification_manager.h"

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/resources.h"

namespace tw {

// Turns the weekly table into scheduled notifications whenever the app goes to the background.
// Losing focus, or a pause sent through the same handler, cancels what is pending;
// SetupNotifications then loads the table, works out the delay of each row from one reading of the
// clock and schedules it. One bad row rejects the whole table, and nothing is scheduled.
void LocalNotificationManager::Awake() { RegisterSingleton(); }

void LocalNotificationManager::RegisterNotifications() {
  Notifications::Sdk().RegisterChannel({AndroidChannelId, "Daily Channel", "Daily notifications", 3});
}

void LocalNotificationManager::OnApplicationFocus(bool focus) {
  Log::Info(std::string("LocalNotification focus: ") + (focus ? "true" : "false"));
  if (focus) return;
  // Cancelling first keeps repeated focus losses, or a pause right after one, from piling up
  // duplicates.
  CancelAll();
  SetupNotifications();
}

// A desktop window can be minimised without losing focus first; a phone loses focus as it pauses.
void LocalNotificationManager::OnApplicationPause(bool pause) {
  if (pause) OnApplicationFocus(false);
}

void LocalNotificationManager::ScheduleLocalNotification(const std::string& title, const std::string& message,
                                                         int64_t delaySeconds) {
  DateTime now = WallClock::Now();
  DateTime fire;
  // DelaySeconds counts whole minutes, so the clock's seconds come off here: at 10:15:40 a delay
  // of 300 fires at 10:20:00.
  fire.seconds = now.seconds - now.Second() + delaySeconds;  // on the minute the row names
  Notifications::Sdk().Schedule({AndroidChannelId, title, message, fire});
}

void LocalNotificationManager::CancelAll() { Notifications::Sdk().CancelAll(); }

std::optional<std::vector<NotificationInfo>> LocalNotificationManager::LoadTable() {
  auto text = Resources::LoadText("NotificationInfo");
  auto json = text ? ParseJson(*text) : std::nullopt;
  if (!json || !json->is_array()) {
    Log::Error("NotificationInfo: missing or not a JSON array; no notification is scheduled");
    return std::nullopt;
  }
  std::vector<NotificationInfo> rows;
  for (size_t i = 0; i < json->size(); ++i) {
    const Json& r = (*json)[i];
    auto field = [&](const char* key, int lo, int hi) {
      auto it = r.is_object() ? r.find(key) : r.end();
      // For a row that is no object, `it` is r.end(), so it fails like a missing key before any
      // value is read.
      if (it == r.end() || !it->is_number_integer() || it->get<int>() < lo || it->get<int>() > hi) {
        Log::Error("NotificationInfo: row " + std::to_string(i) + " field " + key +
                   " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return false;
      }
      return true;
    };
    if (!field("dayOfWeek", 0, 6) || !field("hour", 0, 23) || !field("minute", 0, 59)) return std::nullopt;
    rows.push_back(r.get<NotificationInfo>());
  }
  return rows;
}

int64_t LocalNotificationManager::DelaySeconds(const NotificationInfo& row, const DateTime& now) {
  // Monday 09:30 seen from Wednesday 10:00 gives 1800 - 3600 - 172800 = -174600, and the added
  // week makes 430200. The current minute itself gives 0 and waits a full week.
  int64_t base = static_cast<int64_t>(row.minute - now.Minute()) * 60 +
                 static_cast<int64_t>(row.hour - now.Hour()) * 3600 +
                 static_cast<int64_t>(row.dayOfWeek - now.DayOfWeek()) * 86400;
  // Only a moment that has come already waits for next week, so a row later today fires today.
  return base > 0 ? base : base + kWeek;
}

void LocalNotificationManager::SetupNotifications() {
  auto rows = LoadTable();
  if (!rows) return;
  DateTime now = WallClock::Now();
  for (const NotificationInfo& row : *rows)
    ScheduleLocalNotification(row.title, row.message, DelaySeconds(row, now));
}

}  // namespace tw
