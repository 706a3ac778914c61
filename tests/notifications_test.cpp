// Local notifications: the delay of each weekly row from the injected clock (a row later today fires
// today), and the schedule the game writes to notifications.json when it loses focus.
#include <filesystem>
#include <fstream>

#include "platform/notifications_sandbox.h"
#include "services/local_notification_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

// Checks the notification schedule at two levels: the delay arithmetic on its own, with a fixed
// moment passed in, and the stored result after a booted game has handled window events. The
// second kind queues an event, steps one frame so the engine handles it, then reads the file
// again. Order matters there: the clock or the data folder is set up before the boot, and a parsed
// copy goes stale with the next event.
class NotificationsTest : public testing::GameTest {
 protected:
  // Parses the file anew on each call; a missing file gives a null Json, which the is_object()
  // check after the boot tells apart from an empty schedule.
  Json File() const {
    std::ifstream in(dir.path() + "/" + NotificationsSandbox::kFile);
    if (!in) return Json();
    return Json::parse(in);
  }
};

TEST_F(NotificationsTest, DelayToEachRowsNextMoment) {
  // Wednesday 2026-12-23 10:30:00.
  const DateTime now = DateTime::FromCivil(2026, 12, 23, 10, 30, 0);
  // The rows count days from Sunday as 0, so the expected delays below hold only if this date
  // reads as 3.
  ASSERT_EQ(now.DayOfWeek(), 3);
  constexpr int64_t kWeek = 604800;
  // Delays run from 10:30 on day 3. Monday 09:00 is five days on less an hour and a half: 4 days,
  // 22 hours and 30 minutes. A row equal to the current minute gets a full week, never zero.
  struct Case {
    const char* what;
    int day, hour, minute;
    int64_t delay;
  } cases[] = {
      {"later today, a later hour", 3, 11, 0, 30 * 60},
      {"later today, the same hour", 3, 10, 45, 15 * 60},
      {"this very minute has come: next week", 3, 10, 30, kWeek},
      {"earlier today", 3, 10, 29, kWeek - 60},
      {"an earlier weekday", 1, 9, 0, 4 * 86400 + 22 * 3600 + 30 * 60},
      {"a later weekday", 6, 8, 0, 2 * 86400 + 21 * 3600 + 30 * 60},
      {"Sunday, the first day of the week", 0, 0, 0, 3 * 86400 + 13 * 3600 + 30 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NotificationInfo row{c.day, c.hour, c.minute, "t", "m"};
    EXPECT_EQ(LocalNotificationManager::DelaySeconds(row, now), c.delay);
  }
  // The seconds of now do not count: the table names minutes.
  EXPECT_EQ(LocalNotificationManager::DelaySeconds({3, 11, 0, "t", "m"}, now.AddSeconds(40)), 30 * 60);
}

TEST_F(NotificationsTest, LosingFocusWritesOneEntryPerRowAtItsLocalTime) {
  WallClock::Set(DateTime::FromCivil(2026, 12, 23, 18, 45, 20));  // Wednesday evening
  BootToHome();
  Json f = File();
  ASSERT_TRUE(f.is_object()) << "start-up registers the channel";
  EXPECT_EQ(f["channels"], Json::parse(R"([{"id":"daily_channel","name":"Daily Channel",
      "description":"Daily notifications","importance":3}])"));
  EXPECT_TRUE(f["scheduled"].empty());

  auto rows = LocalNotificationManager::LoadTable();
  ASSERT_TRUE(rows && rows->size() == 7u);
  // Taken before the event, as the lower bound for every fire time.
  const DateTime left = WallClock::Now();
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time == 0 ? "first focus loss" : "second: the schedule is replaced");
    harness->engine().PushEvent({InputEvent::Type::FocusLost});
    harness->Frame();
    f = File();
    ASSERT_EQ(f["scheduled"].size(), rows->size());
    // Entries keep the table's order, so index i pairs a row with its entry. With the clock at
    // 18:45:20, a zero second shows that the clock's 20 seconds are not carried into the fire
    // time.
    for (size_t i = 0; i < rows->size(); ++i) {
      const NotificationInfo& r = (*rows)[i];
      const Json& n = f["scheduled"][i];
      auto fire = DateTime::Parse(n["fire_time"].get<std::string>());
      ASSERT_TRUE(fire);
      EXPECT_EQ(n["channel"], "daily_channel");
      EXPECT_EQ(n["title"], r.title);
      EXPECT_EQ(n["message"], r.message);
      EXPECT_EQ(fire->DayOfWeek(), r.dayOfWeek);
      EXPECT_EQ(fire->Hour(), r.hour);
      EXPECT_EQ(fire->Minute(), r.minute);
      EXPECT_EQ(fire->Second(), 0);
      EXPECT_GT(*fire, left);
      EXPECT_LE(fire->TotalSeconds() - left.TotalSeconds(), 7 * 86400.0);
    }
  }
  // Wednesday's 19:30 row is due later today, not a week late.
  EXPECT_EQ(f["scheduled"][2]["fire_time"], "2026-12-23 19:30:00");
  EXPECT_EQ(f["scheduled"][0]["fire_time"], "2026-12-28 19:30:00");  // Monday
  // Minimising the window (the phone's pause) rebuilds it the same way.
  harness->engine().PushEvent({InputEvent::Type::Pause});
  harness->Frame();
  EXPECT_EQ(File()["scheduled"].size(), rows->size());
}

TEST_F(NotificationsTest, AnUnreadableTableLeavesNothingScheduled) {
  UseSmallLevels(
      R"([{"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15}])");
  // copy_file throws if the target exists, so the folder must not hold this table yet.
  std::filesystem::copy_file(std::string(TW_SOURCE_DATA_DIR) + "/NotificationInfo.json",
                             Resources::DataDir() + "/NotificationInfo.json");
  BootToHome();
  harness->engine().PushEvent({InputEvent::Type::FocusLost});
  harness->Frame();
  // A full schedule first, so that the empty one below proves a removal.
  ASSERT_EQ(File()["scheduled"].size(), 7u);
  // The temporary stream closes at the end of the statement, so the new table is on disk before
  // the event. Its day 7 lies past Saturday's 6, and the row has no title or message.
  std::ofstream(Resources::DataDir() + "/NotificationInfo.json")
      << R"([{"dayOfWeek": 7, "hour": 1, "minute": 0}])";
  harness->engine().PushEvent({InputEvent::Type::FocusLost});
  harness->Frame();
  EXPECT_TRUE(File()["scheduled"].empty()) << "the old schedule was cancelled first";
}

}  // namespace
}  // namespace tw
