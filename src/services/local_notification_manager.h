// Reminders while the game is in the background: one notification per row of the weekly table
// "NotificationInfo", rebuilt every time the app loses focus (or is paused).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/json.h"
#include "platform/scene_singleton.h"

namespace tw {

struct NotificationInfo {
  int dayOfWeek = 0;  // 0 = Sunday … 6 = Saturday
  int hour = 0;       // local time
  int minute = 0;
  std::string title;
  std::string message;
};
TW_JSON_RECORD(NotificationInfo, dayOfWeek, hour, minute, title, message)

class LocalNotificationManager : public SceneSingleton<LocalNotificationManager> {
 public:
  static constexpr const char* kTypeName = "LocalNotificationManager";
  static constexpr const char* AndroidChannelId = "daily_channel";
  static constexpr int64_t kWeek = 604800;

  void Awake() override;
  void OnDestroy() override { UnregisterSingleton(); }
  void OnApplicationFocus(bool focus) override;
  void OnApplicationPause(bool pause) override;

  // Registers the channel (once start-up is done).
  static void RegisterNotifications();
  void ScheduleLocalNotification(const std::string& title, const std::string& message, int64_t delaySeconds);
  void CancelAll();
  void SetupNotifications();

  // The table's rows; nullopt (and an error line naming the row and field) when it is missing or
  // unreadable.
  static std::optional<std::vector<NotificationInfo>> LoadTable();
  // Seconds from `now` to the row's next moment: later this week, today when it is still ahead, else
  // a week on. Seconds of `now` are ignored, as the table has none.
  static int64_t DelaySeconds(const NotificationInfo& row, const DateTime& now);
};

}  // namespace tw
