// The phone's local notifications, as the game sees them: a channel, notifications scheduled for a
// local time, cancelling them all. A phone build installs the platform's service behind this
// interface; the desktop runs the sandbox (notifications_sandbox.h).
#pragma once
#include <memory>
#include <string>

#include "platform/clock.h"

namespace tw {

struct NotificationChannel {
  std::string id, name, description;
  int importance = 3;
};

struct LocalNotification {
  std::string channelId;
  std::string title, text;
  DateTime fireTime;  // local time
};

class NotificationsSdk {
 public:
  virtual ~NotificationsSdk() = default;
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  virtual void Schedule(const LocalNotification& notification) = 0;
  virtual void CancelAll() = 0;
};

class Notifications {
 public:
  static NotificationsSdk& Sdk();  // the sandbox unless another was installed
  static void Install(std::unique_ptr<NotificationsSdk> sdk);
};

}  // namespace tw
