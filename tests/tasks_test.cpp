// Daily tasks: the table's checks, the draw, progress, claiming and the new day.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "services/event_manager.h"
#include "support/game_fixture.h"
#include "support/managers_fixture.h"
#include "support/sent_events.h"

namespace tw {
namespace {

// Checks the task manager on small hand-made tables in a temporary folder, without a booted game.
// Two builders give valid goals and rows, which the cases then repeat or spoil. A test writes its
// table first and then starts the manager or asks it for a draw; starting again drops the managers
// and closes the settings, so what is found afterwards was read back from storage. The clock and
// the random seed are set by the tests, which makes the day and the draws repeatable.
Json Goal(int number, int coins, int recall = 0) {
  return {{"difficulty", 0}, {"number", number},
          {"reward", coins}, {"recall", recall},
          {"tip", 0},        {"exchange", 0},
          {"ticket", 0},     {"Avatar", {{"id", -1}, {"avatarType", 0}, {"count", 0}}}};
}

// The default is one goal: do it 3 times for 25 coins. Progress 0 and an unclaimed reward are
// required of a table row, as the parser refuses other values there. Json::array keeps a single
// goal a list of one.
Json Row(int id, int action = 0, Json goals = Json::array({Goal(3, 25)})) {
  return {{"id", id},       {"desc", "Do it {0} times"}, {"action", action},         {"currentGoaslIndex", 0},
          {"goals", goals}, {"finishCount", 0},          {"alreadyGetReward", false}};
}

class TasksTest : public testing::ManagersTest {
 protected:
  TasksTest() : ManagersTest(DateTime::FromCivil(2026, 12, 23, 10, 0, 0)) {}

  // The fixed seed makes the draws the same in each run, and clearing the events lets the counts
  // begin at 0.
  void SetUp() override {
    ManagersTest::SetUp();
    Random::Seed(7);
    EventManager::ClearSent();
  }
  void TearDown() override {
    ManagersTest::TearDown();
    EventManager::ClearSent();
  }
  // The stream is a temporary, so the file is closed and complete when the statement ends. Writing
  // again replaces the earlier table.
  void Table(const Json& rows) { std::ofstream(dir.path() + "/task.json") << rows.dump(); }
  // A start of the game on the same data folder, as far as the tasks go.
  TaskManager& Start() {
    // Drops the managers of the earlier start, so a TaskManager reference from before this call
    // must not be used after it; copy what is to be compared. The user data is set up before the
    // tasks, whose rewards go into it.
    Singletons::ResetAll();
    SettingsStore::Close();
    GameUserData::instance().Init();
    TaskManager& m = TaskManager::instance();
    m.Init();
    m.SettleClaims();
    return m;
  }
  // Keeps the order of the draw and any repeats, so that a test can compare the order and find
  // duplicates.
  static std::vector<int> Ids(const TaskManager& m) {
    std::vector<int> ids;
    for (const TaskModel& t : m.taskData.tasks) ids.push_back(t.id);
    return ids;
  }
  static int Sent(const std::string& name) { return testing::Count(name); }
};

TEST_F(TasksTest, TheShippedTableNamesEveryTaskNumberAndFaultyRowsAreRefused) {
  std::ifstream in(std::string(TW_SOURCE_DATA_DIR) + "/task.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> errors;
  auto rows = TaskManager::ParseTable(text, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::set<int> ids;
  for (const TaskModel& t : rows) ids.insert(t.id);
  // Count, lowest and highest work together: 13 distinct numbers from 0 to 12 leave no gap.
  EXPECT_EQ(ids.size(), 13u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), TaskManager::kLastTaskId);

  struct Fault {
    const char* name;
    std::function<void(Json&)> spoil;
    const char* named;  // what the error must name
  };
  // Each entry spoils one thing in a valid row. The expected path is written as if that row were
  // the first, and is moved to its real place below.
  const Fault faults[] = {
      {"an unknown task number", [](Json& r) { r["id"] = 13; }, "[0].id"},
      {"an unknown action", [](Json& r) { r["action"] = 6; }, "[0].action"},
      {"an unknown field", [](Json& r) { r["extra"] = 1; }, "[0].extra"},
      {"no goals", [](Json& r) { r["goals"] = Json::array(); }, "[0].goals"},
      {"progress in the table", [](Json& r) { r["finishCount"] = 1; }, "[0].finishCount"},
      {"claimed in the table", [](Json& r) { r["alreadyGetReward"] = true; }, "[0].alreadyGetReward"},
      {"a goal of nothing to do", [](Json& r) { r["goals"][0]["number"] = 0; }, "[0].goals[0].number"},
      {"a negative reward", [](Json& r) { r["goals"][0]["reward"] = -5; }, "[0].goals[0].reward"},
      {"a goal that pays nothing", [](Json& r) { r["goals"][0]["reward"] = 0; }, "[0].goals[0]"},
      {"a goal without its chips", [](Json& r) { r["goals"][0].erase("Avatar"); }, "[0].goals[0].Avatar"},
      {"a difficulty of text", [](Json& r) { r["goals"][0]["difficulty"] = "hard"; },
       "[0].goals[0].difficulty"},
  };
  for (const Fault& f : faults) {
    Json row = Row(4);
    f.spoil(row);
    // The spoiled row comes second, after a good one, and the result must still be empty: one
    // faulty row refuses the whole table. `errors` is shared by the calls, so front() names the
    // right fault just when ParseTable empties it first.
    auto got = TaskManager::ParseTable(Json::array({Row(1), row}).dump(), errors);
    EXPECT_TRUE(got.empty()) << f.name;
    ASSERT_FALSE(errors.empty()) << f.name;
    // Skips the three characters "[0]" and puts the real index in front: "[0].goals[0].number"
    // becomes "[1].goals[0].number".
    const std::string named = std::string("[1]") + (f.named + 3);
    EXPECT_NE(errors.front().find(named), std::string::npos) << f.name << ": " << errors.front();
  }
  // Readable JSON, but an object where a list of rows is expected.
  EXPECT_TRUE(TaskManager::ParseTable("{}", errors).empty());
  EXPECT_FALSE(errors.empty());
}

TEST_F(TasksTest, TheDrawEndsWhenTheUsableNumbersRunOutAndNeverRepeatsOne) {
  // Tasks 8, 9 and 10 carry the actions that depend on the highest level; task 4 is open at any
  // level tested here and stands twice to tempt the draw into a repeat.
  const Json modes = Json::array({Row(8, 3), Row(9, 4), Row(10, 5), Row(4, 0), Row(4, 0)});
  struct Case {
    const char* name;
    Json table;
    int level;
    std::set<int> allowed;
    size_t count;
  };
  // The count is the smaller of three and the number of distinct usable tasks. At level 10 just
  // task 4 is left, so 1; at level 26 there are 4, 8 and 9, so 3; at level 36 four are usable and
  // the draw still stops at 3.
  const Case cases[] = {
      {"two numbers, one of them twice", Json::array({Row(1), Row(1), Row(2), Row(1)}), 1, {1, 2}, 2},
      {"highest level 10: no battle, quick match or lucky slot", modes, 10, {4}, 1},
      {"highest level 26: the quick match opens", modes, 26, {4, 8, 9}, 3},
      {"highest level 36: all open", modes, 36, {4, 8, 9, 10}, 3},
      {"an empty table", Json::array(), 1, {}, 0},
  };
  for (const Case& c : cases) {
    Table(c.table);
    SettingsStore::SetInt("Level-Index", c.level);
    // Several seeds, because a single one could miss a repeat by luck.
    for (uint64_t seed = 0; seed < 12; ++seed) {
      Random::Seed(seed);
      TaskManager& m = TaskManager::instance();
      // Draws directly, without a start. The tasks of the previous draw must be replaced, or the
      // count would grow with each seed.
      m.CreatNewTask();
      std::vector<int> ids = Ids(m);
      std::set<int> distinct(ids.begin(), ids.end());
      EXPECT_EQ(ids.size(), c.count) << c.name;
      EXPECT_EQ(distinct.size(), ids.size()) << c.name;
      for (int id : ids) EXPECT_TRUE(c.allowed.count(id)) << c.name << ": " << id;
    }
  }
}

TEST_F(TasksTest, AClaimPaysOnceAndProgressAfterItChangesNothing) {
  Table(Json::array({Row(4, 0, Json::array({Goal(3, 25, 1)}))}));
  TaskManager::FinishTask(4, 2);  // before the start: dropped
  TaskManager& m = Start();
  // The recall count is compared with its value before the claim, while the coins are expected to
  // start from 0.
  const int recall = GameUserData::instance().data.recallCount;
  ASSERT_EQ(Ids(m), std::vector<int>{4});
  EXPECT_EQ(m.taskData.tasks[0].finishCount, 0);
  // 2 of 3, one short of the goal, so a claim must be refused.
  TaskManager::FinishTask(4, 2);
  EXPECT_FALSE(m.HaveTaskNeedPay());
  EXPECT_FALSE(m.GetTaskReward(4));  // not finished yet
  TaskManager::FinishTask(4, 5);
  EXPECT_EQ(m.taskData.tasks[0].finishCount, 7);  // past the goal, uncapped
  EXPECT_TRUE(m.HaveTaskNeedPay());

  auto reward = m.GetTaskReward(4);
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->coins, 25);
  EXPECT_EQ(reward->recall, 1);
  // Granted at the claim, before any pop-up is collected.
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 25);
  EXPECT_EQ(GameUserData::instance().data.recallCount, recall + 1);
  EXPECT_FALSE(m.HaveTaskNeedPay());
  EXPECT_EQ(Sent("task_get_rewarded"), 1);

  // The earlier reports were counted too, so the later checks compare with this number.
  const int reports = Sent("complete_task");
  TaskManager::FinishTask(4, 3);
  EXPECT_EQ(Sent("complete_task"), reports + 1);  // still reported
  EXPECT_EQ(m.taskData.tasks[0].finishCount, 7);
  EXPECT_FALSE(m.GetTaskReward(4));
  // Unlike the claimed task, which is still reported, a task that was not drawn sends no event.
  TaskManager::FinishTask(11, 1);  // not among today's tasks
  EXPECT_EQ(Sent("complete_task"), reports + 1);

  // A new start reads the claim and the progress of 7 back, and settling the claims must not pay
  // again.
  TaskManager& again = Start();
  ASSERT_EQ(again.taskData.tasks.size(), 1u);
  EXPECT_TRUE(again.taskData.tasks[0].alreadyGetReward);
  EXPECT_EQ(again.taskData.tasks[0].finishCount, 7);
  EXPECT_FALSE(again.GetTaskReward(4));
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 25);
}

TEST_F(TasksTest, AClaimWhoseFlagNeverReachedTheFileIsNotPaidAgain) {
  Table(Json::array({Row(4)}));
  TaskManager& m = Start();
  TaskManager::FinishTask(4, 3);
  const std::string file = TaskManager::FilePath();
  const std::string before = file + ".before";
  // Keeps the task file as it stood before the claim, to be put back after the grant.
  std::filesystem::copy_file(file, before);
  ASSERT_TRUE(m.GetTaskReward(4));
  // The app ends after the grant and before the claimed flag is written.
  std::filesystem::rename(before, file);
  // Just the task file went back in time, and it says unclaimed. The flag must therefore be
  // restored from a record of the grant kept elsewhere, and the coins stay at 25.
  TaskManager& again = Start();
  EXPECT_TRUE(again.taskData.tasks[0].alreadyGetReward);
  EXPECT_FALSE(again.HaveTaskNeedPay());
  EXPECT_FALSE(again.GetTaskReward(4));
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 25);
}

TEST_F(TasksTest, ANewDayRedrawsAndTheSameDayKeepsTheTasks) {
  Table(Json::array({Row(0), Row(1), Row(2), Row(3), Row(4), Row(5), Row(6)}));
  TaskManager& m = Start();
  ASSERT_EQ(m.taskData.tasks.size(), 3u);
  // A copy, as the next Start() drops the manager that `m` refers to.
  const TaskModels first = m.taskData;
  TaskManager::FinishTask(first.tasks[1].id, 2);
  // Almost fourteen hours later but on the same date, so tasks and progress must stay.
  WallClock::Set(DateTime::FromCivil(2026, 12, 23, 23, 59, 0));
  TaskManager& same = Start();
  std::vector<int> firstIds;
  for (const TaskModel& t : first.tasks) firstIds.push_back(t.id);
  EXPECT_EQ(Ids(same), firstIds);
  EXPECT_EQ(same.taskData.draw, first.draw);
  EXPECT_EQ(same.taskData.tasks[1].finishCount, 2);

  // Two minutes after the last start, but past midnight: the date decides, not the time gone by.
  WallClock::Set(DateTime::FromCivil(2026, 12, 24, 0, 1, 0));
  TaskManager& next = Start();
  // The draw's mark is compared and not the task numbers, since a new draw may happen to pick the
  // same ones.
  EXPECT_NE(next.taskData.draw, first.draw);
  ASSERT_EQ(next.taskData.tasks.size(), 3u);
  for (const TaskModel& t : next.taskData.tasks) EXPECT_EQ(t.finishCount, 0);
  const TaskModels drawn = next.taskData;
  EXPECT_EQ(Start().taskData, drawn);  // drawn once for the day
}

}  // namespace
}  // namespace tw
