// The player record: first start, repairs on load, the daily ticket refill, grants, versions, kills.
#include "player/game_user_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/app_version.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/avatar_manager.h"
#include "player/common_util.h"
#include "player/qorv_coins_manager.h"
#include "support/fresh_engine_state.h"
#include "support/kill_child.h"
#include "support/log_capture.h"
#include "support/no_free_descriptors.h"
#include "support/task_reports.h"

namespace tw {

// A record of an earlier build: same class, fewer members.
struct OldUserData {
  std::string id;
  int32_t recallCount = 0;
};
// The description uses the class name UserData and its field names, which is what lets a file
// saved from OldUserData load as a UserData. Renaming either here would stop the repair test from
// testing an earlier record. The static is built on the first call, so the returned reference
// stays valid.
inline const RecordDesc& RecordDescOf(RecordTag<OldUserData>) {
  static const RecordDesc d = RecordLayout<OldUserData>("UserData")
                                  .Field("id", &OldUserData::id)
                                  .Field("recallCount", &OldUserData::recallCount);
  return d;
}

namespace {

using testing::LogCapture;

// Gives each test its own temporary folder, fresh engine state and a fixed clock. Tests play
// several runs of the game by calling Restart over the same files, and look at what was really
// saved through OnDisk.
class GameUserDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters in place, so it needs a modifiable
    // string and not a literal.
    std::string t = (std::filesystem::temp_directory_path() / "tw-user-XXXXXX").string();
    dir_ = mkdtemp(t.data());
    state_.emplace();
    Resources::SetPersistentDataPath(dir_.string());
    // The fixed time makes "today" the same on every machine; the refill test expects exactly this
    // moment as the new stamp.
    WallClock::Set(DateTime::FromCivil(2026, 3, 5, 10, 0, 0));
  }
  void TearDown() override {
    // The state goes first, while the folder with its files still exists. Holding it in an
    // optional is what allows this order.
    state_.reset();
    std::filesystem::remove_all(dir_);
  }
  // A new run of the game: fresh managers over the same files.
  GameUserData& Restart() {
    // Managers are dropped and the store is closed before Init, so everything the new run knows
    // has to come from disk. Use the returned reference afterwards; one taken earlier belongs to
    // the previous run.
    Singletons::ResetAll();
    SettingsStore::Close();
    auto& g = GameUserData::instance();
    g.Init();
    return g;
  }
  // Wipes the data folder between the cases of a table.
  void Fresh() {
    // Managers and store let go before the files are deleted, so no value of the previous case
    // lives on in memory. The path and the clock stay as SetUp left them.
    Singletons::ResetAll();
    SettingsStore::Close();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  UserData OnDisk() {
    UserData u;
    // Reads the file directly, past the manager and its copy in memory. It is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value; after a failure the caller gets u
    // as Load left it.
    EXPECT_EQ(RecordFile::Load(GameUserData::FilePath(), u), LoadResult::Loaded);
    return u;
  }
  std::filesystem::path dir_;
  std::optional<testing::FreshEngineState> state_;
};

TEST_F(GameUserDataTest, FirstStartCreatesANewPlayersRecord) {
  auto& g = GameUserData::instance();
  g.Init();
  const UserData u = OnDisk();
  // The file equals the memory as a whole, so the single checks on u below hold for both.
  EXPECT_EQ(u, g.data);
  EXPECT_EQ(u.recallCount, 6);
  EXPECT_EQ(u.autoTipCount, 6);
  EXPECT_EQ(u.exchangeCount, 6);
  EXPECT_EQ(u.battleInfo, (BattleInfo{0, 2}));
  EXPECT_EQ(u.myInfo, (ManInfo{0, "Me", 0, 0}));
  EXPECT_EQ(u.installVersion, AppVersion());
  // The two starting tickets are no daily refill: they raise no red dot and leave no stamp.
  EXPECT_FALSE(g.BattleRedDot);
  EXPECT_FALSE(SettingsStore::HasKey(GameUserData::RefreshTicketKey));
  // Compares addresses: MyBattleInfo hands out the live object, so a later change of the tickets
  // shows through it.
  EXPECT_EQ(&GameUserData::MyBattleInfo(), &g.data.battleInfo);
  // Our version (no part below 1.4.6's) makes a new player a current install (see ContrastVersion).
  EXPECT_FALSE(GameUserData::IsInstallVersionOlder146());

  // 2 + 1 = 3 tickets; an Init that created the record again would bring back 2.
  g.AddTicket(1);
  g.Init();  // a second Init changes nothing
  EXPECT_EQ(g.data.battleInfo.battleTicket, 3);
}

TEST_F(GameUserDataTest, LoadingRepairsRecordsOfEarlierBuilds) {
  // No installVersion, no myInfo, no battleInfo.
  ASSERT_TRUE(RecordFile::Save(GameUserData::FilePath(), OldUserData{"fb-1", 9}));
  auto& g = Restart();
  EXPECT_EQ(g.data.id, "fb-1");
  EXPECT_EQ(g.data.recallCount, 9);
  EXPECT_EQ(g.data.autoTipCount, 6);
  // A missing version becomes 1.0.0 and not the running version, so the player counts as one from
  // before 1.4.6. Fields found in the file, such as the 9 recalls, are kept.
  EXPECT_EQ(g.data.installVersion, "1.0.0");
  EXPECT_EQ(g.data.myInfo, ManInfo{});
  EXPECT_EQ(g.data.battleInfo, BattleInfo{});
  EXPECT_EQ(OnDisk().installVersion, "1.0.0");  // saved at once
  EXPECT_TRUE(GameUserData::IsInstallVersionOlder146());

  UserData withVersion;
  // A version found in the file is not replaced, and 1.4.6 is not older than itself.
  withVersion.installVersion = "1.4.6";
  ASSERT_TRUE(RecordFile::Save(GameUserData::FilePath(), withVersion));
  Restart();
  EXPECT_FALSE(GameUserData::IsInstallVersionOlder146());
}

TEST_F(GameUserDataTest, ADamagedRecordStartsANewPlayerAndKeepsTheOtherRecords) {
  // Coins live in the settings store, apart from the player record, so damage to the record must
  // not cost them. Closing the store makes the later read come from disk.
  SettingsStore::SetInt(QORVCoinsManager::LOCALKEY_COINS, 321);
  SettingsStore::Close();
  { std::ofstream(GameUserData::FilePath(), std::ios::binary) << "garbage\x01"; }
  // Capturing starts only now, so the single error line counted below comes from the restart.
  LogCapture log;
  auto& g = Restart();
  EXPECT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(g.data.recallCount, 6);
  EXPECT_EQ(OnDisk(), g.data);
  // The damaged file is moved aside under a new name, not deleted, and a fresh record takes its
  // place.
  EXPECT_TRUE(std::filesystem::exists(GameUserData::FilePath() + ".damaged-1"));
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 321);
}

TEST_F(GameUserDataTest, ARecordThatCannotBeReadNowIsLeftForTheNextStart) {
  // 2 + 5 = 7 tickets are saved here; the last line of the test expects these 7 again.
  Restart().AddTicket(5);
  const std::string path = GameUserData::FilePath();
  // Compares raw bytes rather than loaded values, so any rewrite that changes the file is noticed,
  // even one that would still load.
  auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = contents();
  Singletons::ResetAll();
  SettingsStore::GetInt("Level-Index");  // the store is open before the descriptors run out
  LogCapture log;
  {
    // File opens fail only inside this block. The descriptors have to be free again before
    // contents() and Restart() below read the files.
    testing::NoFreeDescriptors none;
    GameUserData::instance().Init();
  }
  auto& g = GameUserData::instance();
  EXPECT_EQ(g.data.battleInfo.battleTicket, 2);  // a new player's record, for this run only
  // One line for each file it could not read: the record and the purchase journal.
  ASSERT_EQ(log.errors.size(), 2u);
  EXPECT_NE(log.errors[0].find("userInfo.dat"), std::string::npos) << log.errors[0];
  EXPECT_NE(log.errors[1].find("PurchaseCache.dat"), std::string::npos) << log.errors[1];
  // Both calls would normally save. In this run they must not, or the temporary record with 2
  // tickets would replace the unread one with 7.
  g.AddTicket(1);
  g.UseRecall();
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(log.errors.size(), 2u);
  // The next start reads the old file again: 7 tickets, without the one added during the failed
  // run.
  EXPECT_EQ(Restart().data.battleInfo.battleTicket, 7);
}

TEST_F(GameUserDataTest, ContrastVersionAsDefined) {
  // older is true as soon as one part of oldVersion is below the part at the same place in
  // newVersion. This is no ordinary version order: 1.5.0 counts as older than 1.4.6 because 0 < 6,
  // and 2.0.0 because 0 < 4, while 2.5.7 does not.
  struct Case {
    const char* oldVersion;
    const char* newVersion;
    bool older;
  };
  // Parts compare as numbers, so 10 is above 6 in 1.4.10. A part that 1.4 lacks is not held
  // against it, while empty or unreadable text counts as older than 1.4.6.
  const Case cases[] = {
      {"1.4.6", "1.4.6", false}, {"1.4", "1.4.6", false},    {"1.5.0", "1.4.6", true},
      {"1.3.9", "1.4.6", true},  {"1.0.0", "1.4.6", true},   {"2.0.0", "1.4.6", true},
      {"2.5.7", "1.4.6", false}, {"1.4.10", "1.4.6", false}, {"", "1.4.6", true},
      {"x.y", "1.4.6", true},    {"1.4.6", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameUserData::ContrastVersion(c.oldVersion, c.newVersion), c.older)
        << c.oldVersion << " vs " << c.newVersion;
}

TEST_F(GameUserDataTest, DailyTicketRefillAtStartUp) {
  const std::string stampLastWeek = "2026-02-26 09:00:00";
  struct Case {
    const char* name;
    int level;
    int tickets;
    const char* stamp;  // nullptr: none
    int ticketsAfter;
    bool refilled;
  };
  // A refill needs level 16, fewer than three tickets and a stamp from another date. It brings the
  // count up to 2, from 0 as well as from 1, rather than adding 2. The whole date counts, year
  // included, and not the hours passed: 00:00:01 today blocks a refill, the same day last year
  // does not. A missing or unreadable stamp blocks nothing.
  const Case cases[] = {
      {"new day, level 16, 1 ticket", 16, 1, stampLastWeek.c_str(), 2, true},
      {"no stamp yet, 0 tickets", 40, 0, nullptr, 2, true},
      {"three tickets", 16, 3, stampLastWeek.c_str(), 3, false},
      {"battle not open", 15, 0, stampLastWeek.c_str(), 0, false},
      {"already today", 16, 1, "2026-03-05 00:00:01", 1, false},
      {"same day and month a year ago", 16, 1, "2025-03-05 10:00:00", 2, true},
      {"unreadable stamp", 16, 1, "yesterday", 2, true},
  };
  for (const auto& c : cases) {
    // Keys and record of the previous row would otherwise decide this one, such as today's stamp
    // left by a refill.
    Fresh();
    SettingsStore::SetInt("Level-Index", c.level);
    if (c.stamp) SettingsStore::SetString(GameUserData::RefreshTicketKey, c.stamp);
    UserData u;
    u.installVersion = "1.5.0";
    u.battleInfo.battleTicket = c.tickets;
    // Level, stamp and record all have to be on disk before Restart, because the refill happens
    // inside Init. Without a record the start would create a new player instead.
    ASSERT_TRUE(RecordFile::Save(GameUserData::FilePath(), u));
    auto& g = Restart();
    EXPECT_EQ(g.data.battleInfo.battleTicket, c.ticketsAfter) << c.name;
    EXPECT_EQ(OnDisk().battleInfo.battleTicket, c.ticketsAfter) << c.name;
    EXPECT_EQ(g.BattleRedDot, c.refilled) << c.name;
    const std::string stamp = SettingsStore::GetString(GameUserData::RefreshTicketKey);
    // The stamp moves to the current time only together with a refill; a start that refills
    // nothing leaves the old text as it was.
    EXPECT_EQ(stamp, c.refilled ? "2026-03-05 10:00:00" : (c.stamp ? c.stamp : "")) << c.name;
    // A second start on the same day never refills again.
    UserData spent = g.data;
    // Zero tickets at level 16 or above would qualify for a refill, so a count that stays 0 on the
    // second start shows that the stamp alone holds it back.
    spent.battleInfo.battleTicket = 0;
    ASSERT_TRUE(RecordFile::Save(GameUserData::FilePath(), spent));
    if (c.refilled) {
      auto& again = Restart();
      EXPECT_EQ(again.data.battleInfo.battleTicket, 0) << c.name;
      EXPECT_FALSE(again.BattleRedDot) << c.name;
    }
  }
}

TEST_F(GameUserDataTest, GrantsAndSpendsSaveAndNotify) {
  auto& g = GameUserData::instance();
  g.Init();
  int free = 0, ticket = 0, trophy = 0, login = 0;
  auto s1 = GameUserData::OnFreeUpdated.Add([&] { ++free; });
  auto s2 = GameUserData::OnTicketUpdated.Add([&] { ++ticket; });
  int trophiesSeen = -1;
  auto s3 = GameUserData::OnTrophyUpdated.Add([&] {
    ++trophy;
    // Read inside the handler, to see which score a listener finds at the moment of the call.
    trophiesSeen = g.data.battleInfo.rankScore;
  });
  auto s4 = GameUserData::OnLoginStatusUpdated.Add([&] { ++login; });
  // One operation, a check of the record after it, and how often each of the three events must be
  // raised by it.
  struct Step {
    const char* name;
    std::function<void()> op;
    std::function<bool(const UserData&)> holds;
    int free, ticket, trophy;
  };
  // The steps build on each other, so inserting or moving one changes the numbers after it.
  // Recalls go 6 + 1 = 7, 7 - 2 = 5, then 4 after UseRecall; tickets go 2 + 3 = 5, then 4 after
  // UseTicket. One positive count is enough for AddFreeCount to apply the negative one too.
  const Step steps[] = {
      {"AddFreeCount", [&] { g.AddFreeCount(1, 2, 3, 0); },
       [](const UserData& u) { return u.recallCount == 7 && u.autoTipCount == 8 && u.exchangeCount == 9; }, 1,
       0, 0},
      {"AddFreeCount with one positive adds all", [&] { g.AddFreeCount(-2, 0, 1, 0); },
       [](const UserData& u) { return u.recallCount == 5 && u.exchangeCount == 10; }, 1, 0, 0},
      {"UseRecall", [&] { g.UseRecall(); }, [](const UserData& u) { return u.recallCount == 4; }, 1, 0, 0},
      {"UseAutoTip", [&] { g.UseAutoTip(); }, [](const UserData& u) { return u.autoTipCount == 7; }, 1, 0, 0},
      {"UseExchange", [&] { g.UseExchange(); }, [](const UserData& u) { return u.exchangeCount == 9; }, 1, 0,
       0},
      {"AddTicket", [&] { g.AddTicket(3); }, [](const UserData& u) { return u.battleInfo.battleTicket == 5; },
       0, 1, 0},
      {"AddTicket 0", [&] { g.AddTicket(0); },
       [](const UserData& u) { return u.battleInfo.battleTicket == 5; }, 0, 0, 0},
      {"UseTicket", [&] { g.UseTicket(); }, [](const UserData& u) { return u.battleInfo.battleTicket == 4; },
       0, 1, 0},
      {"GetTrophy", [&] { g.GetTrophy(30); }, [](const UserData& u) { return u.battleInfo.rankScore == 30; },
       0, 0, 1},
      {"ResetTrophy", [&] { g.ResetTrophy(); }, [](const UserData& u) { return u.battleInfo.rankScore == 0; },
       0, 0, 0},
      {"RemoveAds", [&] { g.RemoveAds(); }, [](const UserData& u) { return u.isRemoveAds; }, 0, 0, 0},
      {"PurchaseGift", [&] { g.PurchaseGift(); }, [](const UserData& u) { return u.isGiftPurchased; }, 0, 0,
       0},
      {"SetRewardProgress", [&] { g.SetRewardProgress(13); },
       [](const UserData& u) { return u.rewardProgress == 13; }, 0, 0, 0},
      {"ChangeAvatar", [&] { g.ChangeAvatar(5); }, [](const UserData& u) { return u.myInfo.Avatar == 5; }, 0,
       0, 0},
      {"ChangeFrame", [&] { g.ChangeFrame(2); }, [](const UserData& u) { return u.myInfo.Frame == 2; }, 0, 0,
       0},
  };
  for (const auto& s : steps) {
    free = ticket = trophy = 0;
    s.op();
    EXPECT_TRUE(s.holds(g.data)) << s.name;
    // Checked after every step, so each operation has to save before it returns and cannot rely on
    // a later one.
    EXPECT_EQ(OnDisk(), g.data) << s.name;
    EXPECT_EQ(free, s.free) << s.name;
    EXPECT_EQ(ticket, s.ticket) << s.name;
    EXPECT_EQ(trophy, s.trophy) << s.name;
  }
  // Still 30 although the score went back to 0, because ResetTrophy raises no event.
  EXPECT_EQ(trophiesSeen, 30);  // raised after the count changed
  EXPECT_EQ(login, 0);
  EXPECT_EQ(Restart().data.myInfo.Frame, 2);
}

TEST_F(GameUserDataTest, CoinsOnlyGrantNeitherSavesNorNotifies) {
  auto& g = GameUserData::instance();
  g.Init();
  testing::TaskReports reports;
  int free = 0;
  auto sub = GameUserData::OnFreeUpdated.Add([&] { ++free; });
  // With the file gone, any save during the grant would create it again and be seen.
  std::filesystem::remove(GameUserData::FilePath());
  g.AddFreeCount(0, 0, 0, 50);
  EXPECT_FALSE(std::filesystem::exists(GameUserData::FilePath()));
  EXPECT_EQ(free, 0);
  // The coins arrive all the same, through the coins manager, and the amount is reported as 50 for
  // task 5.
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 50);
  EXPECT_EQ(testing::TaskReports::Of(5), 50);
}

TEST_F(GameUserDataTest, RewardModelsDoubleEverythingButTheChips) {
  auto& g = GameUserData::instance();
  g.Init();
  Resources::SetDataDir(TW_SOURCE_DATA_DIR);  // the avatar table
  AvatarManager::instance().Init();
  auto chips = [] { return AvatarManager::instance().data.frameModels.at(3).collectCount; };
  // 10 coins, 1 recall, 2 tickets and 1 chip for frame 3. Doubled, this makes 20 coins, 6 + 2 = 8
  // recalls and 2 + 4 = 6 tickets, but still 1 chip.
  CommonRewardModel reward{10, 1, 0, 0, 2, AvatarReward{3, AvatarType::frame, 1}};
  g.AddReardModelX2(reward);
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 20);
  EXPECT_EQ(g.data.recallCount, 8);
  EXPECT_EQ(g.data.autoTipCount, 6);
  EXPECT_EQ(g.data.battleInfo.battleTicket, 6);
  EXPECT_EQ(chips(), 1);

  g.AddReardModel(reward);
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 30);
  EXPECT_EQ(g.data.battleInfo.battleTicket, 8);
  EXPECT_EQ(chips(), 2);
  g.AddReardModel(CommonRewardModel{0, 0, 0, 0, 0, AvatarReward{}});  // id -1: no chips
  g.AddReardModel(CommonRewardModel{});
  EXPECT_EQ(chips(), 2);

  // A type local to this test is accepted, so AddBuyPackage works with any product that has
  // members of these names. Its value is paid out as coins: 30 + 100 = 130.
  struct Product {
    int recallCount = 1, tipCount = 2, exchangeCount = 3, value = 100;
  };
  g.AddBuyPackage(Product{});
  EXPECT_EQ(g.data.exchangeCount, 9);
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, 130);
  g.AddFreeCount(INT32_MAX, 0, 0, 0);  // counts stop at the largest value instead of wrapping
  // Recalls stood at 10 before this grant (6 + 2 + 1 + 1), so a plain addition would have
  // overflowed.
  EXPECT_EQ(g.data.recallCount, INT32_MAX);
}

// A child changes coins, props and tickets in a loop and is killed at random moments. After every
// kill the next start must read every record and key, each holding a value that was written, with
// nothing moved aside as damaged and the coins ever earned equal to the balance (the child spends
// none). TW_KILL_COUNT raises the number of kills for a measured run (see README.md).
TEST_F(GameUserDataTest, SurvivesBeingKilledAtAnyMoment) {
  const std::string child = std::string(TW_TEST_HELPER_DIR) + "/record_crash_child";
  ASSERT_TRUE(std::filesystem::exists(child)) << child;
  // The fixed seed repeats the same rounds and delays on each run; the exact instruction a kill
  // hits still depends on the machine.
  std::mt19937 rng(4);
  // The folder is kept from kill to kill, so progress adds up and each attempt is measured against
  // the one before.
  int lastProps = 0, lastTickets = 0, lastCoins = 0, lastTotal = 0;
  // A missing record is accepted only until one has been loaded; from then on, missing means lost.
  bool recordSeen = false;
  const char* measured = std::getenv("TW_KILL_COUNT");
  // atoi gives 0 for text that is no number, and max turns that into one kill, so the loop runs at
  // least once.
  const int kKills = measured ? std::max(1, std::atoi(measured)) : 220;
  int midSave = 0;  // kills that left a half-written record's temporary behind
  const auto started = std::chrono::steady_clock::now();
  for (int attempt = 0; attempt < kKills; ++attempt) {
    // Wait for a few rounds, then let it run on for a random instant.
    const int rounds = 1 + static_cast<int>(rng() % 4);
    // With 3 reported rounds, each count must have grown by at least 2 since the last kill.
    const int completed = rounds - 1;  // the first round may only finish the last run's
    const auto runOn = std::chrono::microseconds(rng() % 3000);
    const testing::KillResult kill = testing::RunAndKill({child, dir_.string()}, rounds, runOn);
    ASSERT_TRUE(kill.started) << child;
    ASSERT_EQ(kill.rounds, rounds) << "child died early";
    ASSERT_TRUE(kill.killed) << "child ended on its own";
    bool leftTemporary = false;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename();
      ASSERT_EQ(name.find(".damaged"), std::string::npos) << "kill " << attempt << ": " << name;
      leftTemporary = leftTemporary || name.find(".tmp-") != std::string::npos;
    }
    // Counts kills and not files: several temporaries left by one kill add 1.
    midSave += leftTemporary ? 1 : 0;

    LogCapture log;
    // Closed so that the reads below open what the child wrote instead of values this process
    // still holds.
    SettingsStore::Close();
    UserData u;
    const LoadResult r = RecordFile::Load(GameUserData::FilePath(), u);
    if (recordSeen || r != LoadResult::Missing) {
      ASSERT_EQ(r, LoadResult::Loaded) << "kill " << attempt;
    }
    recordSeen = recordSeen || r == LoadResult::Loaded;
    // A new player starts with 6 of each prop and 2 tickets; without them each count equals the
    // number of rounds it has reached.
    const int props = u.recallCount - 6, tickets = u.battleInfo.battleTicket - 2;
    const int coins = SettingsStore::GetInt(QORVCoinsManager::LOCALKEY_COINS, 0);
    const int total = SettingsStore::GetInt(QORVCoinsManager::LOCALKEY_TOTAL_COINS, 0);
    ASSERT_TRUE(log.errors.empty()) << log.errors[0];
    // One save holds all three props; each round brings props, then tickets, then coins up to its
    // number, and coins ever earned follow the balance.
    ASSERT_EQ(u.autoTipCount - 6, props) << "kill " << attempt;
    ASSERT_EQ(u.exchangeCount - 6, props) << "kill " << attempt;
    // A kill between the steps of round 5 may leave 5 4 4 or 5 5 4 for props, tickets and coins. 6
    // 4 4 would mean a round began before the previous one was complete, and 4 5 4 that tickets
    // were saved ahead of props.
    ASSERT_TRUE(coins <= tickets && tickets <= props && props <= coins + 1)
        << "kill " << attempt << ": " << props << " " << tickets << " " << coins;
    ASSERT_EQ(total, coins) << "kill " << attempt;
    // Nothing written and returned from is ever lost: every round the child reported is on disk.
    ASSERT_GE(props, lastProps + completed) << "kill " << attempt;
    ASSERT_GE(tickets, lastTickets + completed) << "kill " << attempt;
    ASSERT_GE(coins, lastCoins + completed) << "kill " << attempt;
    ASSERT_GE(total, lastTotal) << "kill " << attempt;
    lastProps = props;
    lastTickets = tickets;
    lastCoins = coins;
    lastTotal = total;
    // The next child writes to the same files, so this process must not keep the store open
    // meanwhile.
    SettingsStore::Close();
  }
  // Guards against a run in which the child hardly worked: 220 kills must leave more than 110
  // rounds, well below the average of 1.5 completed rounds per kill.
  EXPECT_GT(lastCoins, kKills / 2);
  if (measured) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "kill run: %d kills in %.1f s, %d of them mid-save; %d rounds kept (props %d, tickets %d, "
        "coins %d, total %d)\n",
        kKills, seconds, midSave, lastCoins, lastProps, lastTickets, lastCoins, lastTotal);
  }
}

}  // namespace
}  // namespace tw
