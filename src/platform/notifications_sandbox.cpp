// Notification stand-in.
#include "platform/notifications_sandbox.h"

#include "platform/json.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "platform/singleton.h"

namespace tw {
namespace {

struct Installed : Singleton<Installed> {
  std::unique_ptr<NotificationsSdk> sdk;
};

}  // namespace

// Creates the sandbox on first use if nothing is installed. The reference holds only until the
// next Install, which destroys the service it replaces.
NotificationsSdk& Notifications::Sdk() {
  auto& slot = Installed::instance().sdk;
  if (!slot) slot = std::make_unique<NotificationsSandbox>();
  return *slot;
}
void Notifications::Install(std::unique_ptr<NotificationsSdk> sdk) {
  // Installing null empties the slot, so the next Sdk call makes a fresh sandbox.
  Installed::instance().sdk = std::move(sdk);
}

// Registering a known id again replaces that channel in place, which keeps ids unique in the list.
void NotificationsSandbox::RegisterChannel(const NotificationChannel& channel) {
  for (auto& c : channels_)
    if (c.id == channel.id) {
      c = channel;
      Write();
      return;
    }
  channels_.push_back(channel);
  Write();
}

// Entries are neither merged nor dropped once their time has passed; they stay until CancelAll.
void NotificationsSandbox::Schedule(const LocalNotification& notification) {
  scheduled_.push_back(notification);
  Write();
}

void NotificationsSandbox::CancelAll() {
  // Channels are kept; only the schedule is emptied.
  scheduled_.clear();
  Write();
}

void NotificationsSandbox::Write() const {
  // Both arrays are created up front so that an empty list is still written as [].
  Json j = {{"channels", Json::array()}, {"scheduled", Json::array()}};
  for (auto& c : channels_)
    j["channels"].push_back(
        {{"id", c.id}, {"name", c.name}, {"description", c.description}, {"importance", c.importance}});
  for (auto& n : scheduled_)
    j["scheduled"].push_back({{"channel", n.channelId},
                              {"fire_time", n.fireTime.ToString()},
                              {"title", n.title},
                              {"message", n.text}});
  RecordFile::WriteAtomically(Resources::PersistentDataPath() + "/" + kFile, j.dump(2) + "\n");
}

}  // namespace tw
