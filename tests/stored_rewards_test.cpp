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
#include <string>

#include "modes/battle_pass_manager.h"
#include "modes/party_manager.h"
#include "modes/season_manager.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/avatar_manager.h"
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
  // One task (number 3), done with one report, paying 5 coins and 1 recall.
  void WriteTaskTable() {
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
  WriteTaskTable();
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

// Every kind of reward that is marked as taken: a task, a level chest, a step of the battle pass (a
// new week once all three are taken), the sign-in reward, a quick match's pot of 7 and a slot spin
// for 3 coins that shows a tip and a ticket. The child takes them round after round and kills itself
// just before a durable write the test draws (seeded), so every moment between two writes is a
// moment a kill can land, on any machine. After each restart every reward marked as taken is paid,
// once: the goods equal what the grant journal names, and each mark agrees with the journal.
TEST_F(StoredRewardsTest, EveryRewardPathSurvivesAKillAtAnyWrite) {
  const std::string child = std::string(TW_TEST_HELPER_DIR) + "/stored_reward_child";
  ASSERT_TRUE(std::filesystem::exists(child)) << child;
  WriteTaskTable();
  std::filesystem::copy_file(std::string(TW_SOURCE_DATA_DIR) + "/Avatar.json", dir.path() + "/Avatar.json");
  std::filesystem::create_directories(dir.path() + "/Battle");
  std::ofstream(dir.path() + "/Battle/BattlePass.json") << R"([{"ID": 1, "Score": 10, "Type": 0, "Num": 10},
             {"ID": 2, "Score": 20, "Type": 1, "Num": 2},
             {"ID": 3, "Score": 30, "Type": 4, "Num": 3, "Avatar": {"id": 1, "avatarType": 0, "count": 0}}])";
  auto week = [] {
    return DateTime::FromCivil(2026, 6, 1, 12, 0, 0)
        .AddSeconds(7.0 * 86400 * SettingsStore::GetInt("kid-week", 0));
  };
  auto start = [&] {
    Singletons::ResetAll();
    SettingsStore::Close();
    WallClock::Set(week());
    TaskManager::instance().Init();
    AvatarManager::instance().Init();
    PartyManager::instance().Init();
    GameUserData::instance().Init();
    TaskManager::instance().SettleClaims();
    LevelChest::SettleStoredWin();
    BattlePassManager::instance().Init();
    SeasonManager::instance().WatchResumes();
    PartyManager::SettleSpin();
  };
  start();
  const UserData base = User();
  const int baseCoins = Coins();
  const AvatarManager::AvatarModels baseAttire = AvatarManager::instance().data;
  const std::vector<BattlePassModel> steps = BattlePassManager::instance().data.modelList;
  ASSERT_EQ(steps.size(), 3u);

  std::mt19937 rng(5);
  const char* measured = std::getenv("TW_KILL_COUNT");
  const int kKills = measured ? std::max(1, std::atoi(measured)) : 40;
  int kills = 0, writesPerRun = 0, landed = 0;
  for (int attempt = 0; attempt <= kKills; ++attempt) {
    Singletons::ResetAll();
    SettingsStore::Close();
    // The first run goes to its end and tells how many writes a run makes.
    const long killAt = attempt == 0 ? 0 : 1 + static_cast<long>(rng() % static_cast<unsigned>(writesPerRun));
    const testing::KillResult run =
        testing::RunToEnd({child, dir.path(), dir.path(), "paths", std::to_string(killAt)}, 1 << 30);
    ASSERT_TRUE(run.started) << child;
    if (attempt == 0) {
      ASSERT_FALSE(run.killed);
      ASSERT_EQ(WEXITSTATUS(run.status), 0);
      writesPerRun = run.rounds;
      ASSERT_GT(writesPerRun, 30);
    } else if (run.killed) {
      ASSERT_EQ(run.rounds, killAt - 1) << "killed at its own moment";
      ++kills;
    } else {
      ASSERT_EQ(WEXITSTATUS(run.status), 0) << "attempt " << attempt;
    }
    ++landed;

    testing::LogCapture log;
    start();
    const std::string at =
        "kill at write " + std::to_string(killAt) + " of attempt " + std::to_string(attempt);
    ASSERT_TRUE(log.errors.empty()) << at << ": " << log.errors[0];
    const GameUserData& user = GameUserData::instance();
    ASSERT_FALSE(user.purchases.pending) << at;
    ASSERT_FALSE(SettingsStore::HasKey(PartyManager::StoredSpinKey)) << at;
    // What the journal names, by kind.
    int claims = 0, chests = 0, party = 0, fb = 0, passCoins = 0, passRecall = 0, passPieces = 0;
    for (const std::string& id : user.purchases.finishedTransactions) {
      if (id.rfind("task-", 0) == 0)
        ++claims;
      else if (id.rfind("level-chest-", 0) == 0)
        ++chests;
      else if (id.rfind("party-", 0) == 0)
        ++party;
      else if (id == GameUserData::kBindRewardGrant)
        ++fb;
      else if (id.rfind("pass-", 0) == 0) {
        const BattlePassModel& step =
            steps.at(static_cast<size_t>(std::stoi(id.substr(id.rfind('-') + 1)) - 1));
        const CommonRewardModel r = BattlePassManager::RewardOf(step);
        passCoins += r.coins;
        passRecall += r.recall;
        if (r.avatar) passPieces += r.avatar->count;
      } else {
        FAIL() << at << ": unknown grant " << id;
      }
    }
    // Spins taken are plays; each is paid (a tip and a ticket) or void (its 3 coins back).
    const int spins = PartyManager::instance().totalPlayTimes;
    const int paidSpins = User().autoTipCount - base.autoTipCount - 2 * chests;
    const int quick = party - spins;
    ASSERT_GE(quick, 0) << at;
    ASSERT_GE(paidSpins, 0) << at;
    ASSERT_LE(paidSpins, spins) << at;
    ASSERT_EQ(User().battleInfo.battleTicket - base.battleInfo.battleTicket, paidSpins) << at;
    ASSERT_EQ(User().exchangeCount - base.exchangeCount, chests) << at;
    ASSERT_EQ(User().recallCount - base.recallCount, claims + passRecall) << at;
    ASSERT_EQ(Coins() - baseCoins,
              5 * claims + 44 * chests + passCoins + 200 * fb + 7 * quick - 3 * paidSpins)
        << at;
    // The prices are the only spending (a void spin's price comes back as earned coins).
    ASSERT_EQ(QORVCoinsManager::instance().totalCoins - Coins(), 3 * spins) << at;
    const AvatarManager& attire = AvatarManager::instance();
    ASSERT_EQ(attire.data.avatarModels[1].collectCount - baseAttire.avatarModels[1].collectCount, passPieces)
        << at;
    ASSERT_EQ(attire.data.avatarModels[4].collectCount - baseAttire.avatarModels[4].collectCount,
              fb * attire.data.avatarModels[4].unlockCount)
        << at;
    ASSERT_EQ(attire.data.frameModels[4].collectCount - baseAttire.frameModels[4].collectCount,
              fb * attire.data.frameModels[4].unlockCount)
        << at;
    // Every mark agrees with the journal.
    ASSERT_EQ(SettingsStore::HasKey(GameUserData::FBRewardedKey), fb == 1) << at;
    for (const BattlePassModel& step : BattlePassManager::instance().data.modelList)
      ASSERT_EQ(step.alreadyReward, user.IsTransactionFinished(BattlePassManager::GrantId(step))) << at;
    for (const TaskModel& t : TaskManager::instance().taskData.tasks)
      ASSERT_EQ(t.alreadyGetReward, user.IsTransactionFinished(TaskManager::instance().GrantId(t))) << at;
    ASSERT_FALSE(SettingsStore::HasKey(LevelChest::kKey)) << at;
  }
  EXPECT_GT(kills, kKills / 2) << "most draws land inside a run";
  if (measured)
    std::printf("reward path kill run: %d kills of %d attempts, %d writes a run\n", kills, landed - 1,
                writesPerRun);
}

}  // namespace
}  // namespace tw
