// Rewards stored before they are shown: the level chest with its win, and claimed task rewards. A
// start after a quit pays what was left uncollected once, and never twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/clock.h"
#include "platform/json.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "progression/level_chest.h"
#include "services/game_config_key.h"
#include "support/game_fixture.h"
#include "support/kill_child.h"
#include "support/log_capture.h"
#include "support/managers_fixture.h"

namespace tw {
namespace {

class StoredRewardsTest : public testing::ManagersTest {
 protected:
  StoredRewardsTest() : ManagersTest(DateTime::FromCivil(2026, 6, 1, 12, 0, 0)) {}

  // A start of the game on the data folder, as far as these rewards go.
  static void Start() {
    Singletons::ResetAll();
    SettingsStore::Close();
    TaskManager::instance().Init();
    GameUserData::instance().Init();
    TaskManager::instance().SettleClaims();
    LevelChest::SettleStoredWin();
  }
  static const UserData& User() { return GameUserData::instance().data; }
  static int Coins() { return QORVCoinsManager::instance().currentCoins; }
};

TEST_F(StoredRewardsTest, AWinStoresItsBarAndChestAndAStartPaysAnUncollectedChestOnce) {
  Start();
  const UserData before = User();
  struct Case {
    const char* name;
    int barBefore, stars;
    int barAfter;
    bool chest;
  };
  const Case cases[] = {
      {"a win short of the chest", 5, 2, 7, false},
      {"a win that fills the bar", 18, 3, 1, true},
      {"no stars", 7, 0, 7, false},
  };
  int chests = 0;
  for (const Case& c : cases) {
    GameUserData::instance().SetRewardProgress(c.barBefore);
    const LevelChest::Stored s = LevelChest::StoreWin(c.stars);
    LevelChest::ApplyBar();
    EXPECT_EQ(s.bar, c.barAfter) << c.name;
    EXPECT_EQ(User().rewardProgress, c.barAfter) << c.name << ": stored with the win";
    EXPECT_EQ(s.chest.has_value(), c.chest) << c.name;
    EXPECT_EQ(SettingsStore::HasKey(LevelChest::kKey), c.chest) << c.name;
    if (!c.chest) continue;
    // The first chest of all: 2 tips, 1 exchange, 44 coins, drawn with the win.
    EXPECT_EQ(*s.chest, (TreasureContents{0, 2, 1, 44})) << c.name;
    ++chests;
    // The app ends on the chest screen; the next start pays it, and the one after does not.
    Start();
    Start();
    EXPECT_FALSE(SettingsStore::HasKey(LevelChest::kKey));
    EXPECT_EQ(User().rewardProgress, c.barAfter);
  }
  EXPECT_EQ(chests, 1);
  EXPECT_EQ(User().autoTipCount, before.autoTipCount + 2);
  EXPECT_EQ(User().exchangeCount, before.exchangeCount + 1);
  EXPECT_EQ(Coins(), 44);

  // Collected on the screen (here doubled for a video): paid there, nothing left for a start.
  GameUserData::instance().SetRewardProgress(19);
  ASSERT_TRUE(LevelChest::StoreWin(1).chest);
  LevelChest::ApplyBar();
  const auto stored = LevelChest::Read();
  ASSERT_TRUE(stored && stored->chest);
  const int coins = Coins();
  EXPECT_TRUE(LevelChest::Collect(2));
  EXPECT_FALSE(LevelChest::Collect(2));
  Start();
  EXPECT_EQ(Coins(), coins + 2 * stored->chest->coins);
  EXPECT_EQ(User().rewardProgress, 0);
}

// A child claims a task and wins into a chest every round and is killed at random moments. After
// each kill a start settles what was under way; then every reward the child reported is paid, and
// each exactly once: the task pays 5 coins and 1 recall, a chest 2 tips, 1 exchange and 44 coins,
// and every win adds 10 stars to the bar. TW_KILL_COUNT raises the number of kills (README.md).
TEST_F(StoredRewardsTest, ClaimsAndChestsSurviveBeingKilledAtAnyMoment) {
  const std::string child = std::string(TW_TEST_HELPER_DIR) + "/stored_reward_child";
  ASSERT_TRUE(std::filesystem::exists(child)) << child;
  Json goal = {{"difficulty", 0}, {"number", 1},
               {"reward", 5},     {"recall", 1},
               {"tip", 0},        {"exchange", 0},
               {"ticket", 0},     {"Avatar", {{"id", -1}, {"avatarType", 0}, {"count", 0}}}};
  std::ofstream(dir.path() + "/task.json") << Json::array({{{"id", 3},
                                                            {"desc", "Watch {0} video"},
                                                            {"action", 1},
                                                            {"currentGoaslIndex", 0},
                                                            {"goals", Json::array({goal})},
                                                            {"finishCount", 0},
                                                            {"alreadyGetReward", false}}})
                                                  .dump();
  std::mt19937 rng(11);
  const char* measured = std::getenv("TW_KILL_COUNT");
  const int kKills = measured ? std::max(1, std::atoi(measured)) : 15;
  int lastClaims = 0, lastWins = 0, rounds = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int attempt = 0; attempt < kKills; ++attempt) {
    Singletons::ResetAll();
    SettingsStore::Close();
    const int want = 1 + static_cast<int>(rng() % 3);
    const auto runOn = std::chrono::microseconds(rng() % 20000);
    const testing::KillResult kill = testing::RunAndKill({child, dir.path(), dir.path()}, want, runOn);
    ASSERT_TRUE(kill.started) << child;
    ASSERT_EQ(kill.rounds, want) << "child died early";
    ASSERT_TRUE(kill.killed) << "child ended on its own";
    rounds += want;

    testing::LogCapture log;
    Start();
    ASSERT_TRUE(log.errors.empty()) << "kill " << attempt << ": " << log.errors[0];
    const int claims = User().recallCount - 6;
    const int chests = User().exchangeCount - 6;
    const int wins = SettingsStore::GetInt("kid-wins", 0);
    ASSERT_EQ(User().autoTipCount - 6, 2 * chests) << "kill " << attempt;
    ASSERT_EQ(Coins(), 5 * claims + 44 * chests) << "kill " << attempt;
    ASSERT_EQ(QORVCoinsManager::instance().totalCoins, Coins()) << "kill " << attempt;
    // Every star of every stored win is on the bar or in a paid chest, and no chest is left over.
    ASSERT_EQ(10 * wins, 20 * chests + User().rewardProgress) << "kill " << attempt;
    ASSERT_FALSE(SettingsStore::HasKey(LevelChest::kKey)) << "kill " << attempt;
    // A claim's goods and its flag agree.
    for (const TaskModel& t : TaskManager::instance().taskData.tasks)
      ASSERT_EQ(t.alreadyGetReward,
                GameUserData::instance().IsTransactionFinished(TaskManager::instance().GrantId(t)))
          << "kill " << attempt;
    // What the child reported finished (all rounds but the one it may have been killed in) is kept.
    ASSERT_GE(claims, lastClaims + want - 1) << "kill " << attempt;
    ASSERT_GE(wins, lastWins + want - 1) << "kill " << attempt;
    lastClaims = claims;
    lastWins = wins;
  }
  if (measured) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("reward kill run: %d kills in %.1f s; %d rounds reported, %d claims and %d wins kept\n",
                kKills, seconds, rounds, lastClaims, lastWins);
  }
}

}  // namespace
}  // namespace tw
