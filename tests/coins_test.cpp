// The coin wallet: keys and defaults, notification order, the piggy-bank cap and break.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/qorv_coins_manager.h"
#include "support/fresh_engine_state.h"
#include "support/log_capture.h"
#include "support/task_reports.h"

namespace tw {
namespace {

class CoinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "tw-coins-XXXXXX").string();
    dir_ = mkdtemp(t.data());
    state_.emplace();
    Resources::SetPersistentDataPath(dir_.string());
    reports_.emplace();
  }
  void TearDown() override {
    state_.reset();
    std::filesystem::remove_all(dir_);
  }
  QORVCoinsManager& Restart() {
    Singletons::ResetAll();
    SettingsStore::Close();
    return QORVCoinsManager::instance();
  }
  std::filesystem::path dir_;
  std::optional<testing::FreshEngineState> state_;
  std::optional<testing::TaskReports> reports_;
};

TEST_F(CoinsTest, StartsFromTheStoredKeys) {
  auto& c = QORVCoinsManager::instance();
  EXPECT_EQ(c.currentCoins, 0);
  EXPECT_EQ(c.totalCoins, 0);
  EXPECT_EQ(c.piggyBankCount, 0);
  SettingsStore::SetInt("LOCALKEY_COINS", 500);
  EXPECT_EQ(Restart().totalCoins, 500);  // no total stored yet: the balance
  SettingsStore::SetInt("LOCALKEY_TOTAL_COINS", 900);
  SettingsStore::SetInt("LOCALKEY_PIGGYBANK_COINS", 40);
  auto& again = Restart();
  EXPECT_EQ(again.Coins(), 500);
  EXPECT_EQ(again.totalCoins, 900);
  EXPECT_EQ(again.piggyBankCount, 40);
}

TEST_F(CoinsTest, AddAndRemoveStoreNotifyAndCountTowardTheCoinsTask) {
  auto& c = QORVCoinsManager::instance();
  std::vector<std::pair<int, int>> seen;  // balance and total as each listener call saw them
  auto sub =
      QORVCoinsManager::CoinsUpdated.Add([&](int32_t coins) { seen.emplace_back(coins, c.totalCoins); });
  c.AddCoins(120);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{120, 0}}));  // raised before the total moves
  EXPECT_EQ(c.totalCoins, 120);
  EXPECT_EQ(testing::TaskReports::Of(5), 120);
  c.RemoveCoins(200);  // callers test first; the wallet does not
  EXPECT_EQ(c.currentCoins, -80);
  EXPECT_EQ(c.totalCoins, 120);
  EXPECT_EQ(seen.back(), (std::pair<int, int>{-80, 120}));
  EXPECT_EQ(testing::TaskReports::Of(5), 120);
  auto& again = Restart();
  EXPECT_EQ(again.currentCoins, -80);
  EXPECT_EQ(again.totalCoins, 120);
}

// What a kill leaves when it lands between two writes: the disk takes `room` more writes, then no
// more, and the store closes without the rest, as a killed game's would. Each change is all there
// or not at all.
TEST_F(CoinsTest, BalanceTotalAndPotReachTheDiskTogether) {
  testing::LogCapture log;
  for (bool piggy : {false, true}) {
    for (int room = 0; room <= 2; ++room) {
      auto& w = Restart();
      if (w.piggyBankCount == 0) w.AddPiggyBank(1200);
      const int32_t coins = w.currentCoins, total = w.totalCoins, pot = w.piggyBankCount;
      SettingsStore::SetDiskFullForTests(true, room);
      if (piggy)
        w.AddAndClearPiggyBank();
      else
        w.AddCoins(50);
      SettingsStore::Close();
      SettingsStore::SetDiskFullForTests(false);
      auto& after = Restart();
      const int32_t paid = after.currentCoins - coins;
      EXPECT_EQ(after.totalCoins - total, paid) << piggy << " " << room;
      if (piggy)
        EXPECT_TRUE((paid == 0 && after.piggyBankCount == pot) || (paid == pot && after.piggyBankCount == 0))
            << room << ": paid " << paid << ", pot " << after.piggyBankCount;
      else
        EXPECT_TRUE(paid == 0 || paid == 50) << room << ": paid " << paid;
    }
  }
}

TEST_F(CoinsTest, PiggyBankFillsToTheCapAndBreaksIntoTheWallet) {
  auto& c = QORVCoinsManager::instance();
  std::vector<int> pots;
  auto sub = QORVCoinsManager::PiggyBankCountUpdated.Add([&](int32_t pot) { pots.push_back(pot); });
  c.AddPiggyBank(1480);
  c.AddPiggyBank(45);
  EXPECT_EQ(c.piggyBankCount, 1500);
  EXPECT_EQ(pots, (std::vector<int>{1480, 1500}));
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_PIGGYBANK_COINS"), 1500);

  SettingsStore::SetInt("LOCALKEY_PIGGYBANK_COINS", 1200);
  auto& d = Restart();
  reports_.emplace();
  pots.clear();
  d.AddAndClearPiggyBank();
  EXPECT_EQ(d.currentCoins, 1200);
  EXPECT_EQ(d.totalCoins, 1200);
  EXPECT_EQ(d.piggyBankCount, 0);
  EXPECT_FALSE(SettingsStore::HasKey("LOCALKEY_PIGGYBANK_COINS"));
  EXPECT_EQ(pots, (std::vector<int>{0}));
  EXPECT_EQ(testing::TaskReports::Of(5), 1200);
  EXPECT_EQ(Restart().piggyBankCount, 0);
}

}  // namespace
}  // namespace tw
