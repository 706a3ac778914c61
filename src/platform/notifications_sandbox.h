// The desktop's notification service: it shows nothing and keeps the state a phone would in
// "notifications.json" in the data folder, rewritten (atomically) on every change:
//   {"channels": [{"id", "name", "description", "importance"}],
//    "scheduled": [{"channel", "fire_time": "yyyy-MM-dd HH:mm:ss" (local), "title", "message"}]}
#pragma once
#include <vector>

#include "platform/notifications.h"

namespace tw {

class NotificationsSandbox : public NotificationsSdk {
 public:
  static constexpr const char* kFile = "notifications.json";

  void RegisterChannel(const NotificationChannel& channel) override;
  void Schedule(const LocalNotification& notification) override;
  void CancelAll() override;

  const std::vector<NotificationChannel>& channels() const { return channels_; }
  const std::vector<LocalNotification>& scheduled() const { return scheduled_; }

 private:
  void Write() const;
  std::vector<NotificationChannel> channels_;
  std::vector<LocalNotification> scheduled_;
};

}  // namespace tw
