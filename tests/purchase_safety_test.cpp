// Purchases that must not be lost: a grant whose writes fail keeps its store transaction open, a
// subscription's check waits for the server and is sent again, and the piggy bank pays the pot the
// player bought.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/device.h"
#include "platform/http.h"
#include "platform/scheduler.h"
#include "purchase_support.h"
#include "services/global_config.h"
#include "support/log_capture.h"

namespace tw {
namespace {

using testing::LogCapture;
using testing::PumpUntil;
using testing::PurchaseWorld;
using Events = std::vector<std::pair<std::string, Json>>;

const std::string kCoins1 = "com.example.tilewright.coins1";
const std::string kVip = "com.example.tilewright.vipmonth";
const char* kDown = "http://127.0.0.1:9";  // the discard port: nobody answers

Events FourOf(const std::string& category, const std::string& id) {
  return {{"purchase_" + category + "_result", {{"result", 0}}},
          {"purchase_" + category, {{"productId", id}}},
          {"purchase_" + category + "_result", {{"result", 3}}},
          {"purchase_" + category + "_store", {{"productId", id}}}};
}

// A record file that cannot be replaced: a folder stands where it goes (refused even for root).
// Lift() puts the file back as it was.
class BlockedFile {
 public:
  explicit BlockedFile(std::filesystem::path path) : path_(std::move(path)), kept_(path_.string() + ".kept") {
    if (std::filesystem::exists(path_)) std::filesystem::rename(path_, kept_);
    std::filesystem::create_directories(path_ / "in-the-way");
  }
  void Lift() {
    std::filesystem::remove_all(path_);
    if (std::filesystem::exists(kept_)) std::filesystem::rename(kept_, path_);
  }

 private:
  std::filesystem::path path_, kept_;
};

// A write of the grant fails; the game is then killed (what only memory held is gone) and started
// again with a disk that works. The store transaction stays open until the grant is on disk, so the
// next start completes it: paid exactly once.
TEST(PurchaseSafetyTest, AGrantThatCouldNotBeSavedLeavesItsTransactionOpen) {
  struct Case {
    const char* name;
    std::function<void(PurchaseWorld&)> buy;
    // Breaks the write; answers what mends it before the next start.
    std::function<std::function<void()>(PurchaseWorld&)> fail;
    bool grantedInMemory;  // this run shows the goods (nothing of it on disk)
    int coins, recall;
  };
  const Case cases[] = {
      {"the coins' write fails", [](PurchaseWorld&) { QORVPurchaser::instance().BuyCoinsProduct(0); },
       [](PurchaseWorld&) -> std::function<void()> {
         SettingsStore::SetDiskFullForTests(true);
         return [] {
           SettingsStore::Close();  // killed: the coins never reach the file
           SettingsStore::SetDiskFullForTests(false);
         };
       },
       true, 1000, 0},
      {"the player record's write fails", [](PurchaseWorld&) { QORVPurchaser::instance().BuyRecall(); },
       [](PurchaseWorld& w) -> std::function<void()> {
         auto blocked = std::make_shared<BlockedFile>(w.folder.File("userInfo.dat"));
         return [blocked] { blocked->Lift(); };
       },
       true, 0, 10},
      {"the journal's write fails", [](PurchaseWorld&) { QORVPurchaser::instance().BuyCoinsProduct(0); },
       [](PurchaseWorld& w) -> std::function<void()> {
         auto blocked = std::make_shared<BlockedFile>(w.folder.File("PurchaseCache.dat"));
         return [blocked] { blocked->Lift(); };
       },
       false, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PurchaseWorld world;
    world.Start();
    const std::string id = c.recall ? "com.example.tilewright.recallpack" : kCoins1;
    const std::string category = c.recall ? "recallpack" : "coins";
    const int32_t recall = PurchaseWorld::User().recallCount;  // a new player's props
    LogCapture log;
    auto mend = c.fail(world);
    EventManager::ClearSent();
    c.buy(world);
    PurchaseWorld::Drain();
    EXPECT_EQ(PurchaseWorld::OpenTransactions(), 1) << "finished although not on disk";
    EXPECT_FALSE(log.errors.empty());
    EXPECT_EQ(PurchaseWorld::Coins(), c.grantedInMemory ? c.coins : 0);
    EXPECT_EQ(PurchaseWorld::User().recallCount - recall, c.grantedInMemory ? c.recall : 0);
    EXPECT_EQ(PurchaseWorld::Events(), c.grantedInMemory ? FourOf(category, id) : Events{});

    EventManager::ClearSent();
    world.Restart(mend);
    EXPECT_EQ(PurchaseWorld::Coins(), c.coins);
    EXPECT_EQ(PurchaseWorld::User().recallCount - recall, c.recall);
    EXPECT_EQ(PurchaseWorld::OpenTransactions(), 0);
    EXPECT_EQ(GameUserData::instance().purchases.finishedTransactions.size(), 1u);
    EXPECT_EQ(PurchaseWorld::Events(), c.grantedInMemory ? Events{} : FourOf(category, id))
        << "reported once, in the run that granted it";
    world.Restart();
    EXPECT_EQ(PurchaseWorld::Coins(), c.coins);
    EXPECT_EQ(PurchaseWorld::User().recallCount - recall, c.recall);
  }
}

// The disk recovers in the same run: the next purchase writes the earlier grant first and then its
// own. The earlier one is closed at the store at the next start.
TEST(PurchaseSafetyTest, TheNextGrantWritesOneThatCouldNotBeSavedFirst) {
  PurchaseWorld world;
  world.Start();
  SettingsStore::SetDiskFullForTests(true);
  QORVPurchaser::instance().BuyCoinsProduct(0);
  PurchaseWorld::Drain();
  SettingsStore::SetDiskFullForTests(false);
  EXPECT_EQ(PurchaseWorld::OpenTransactions(), 1);
  QORVPurchaser::instance().BuyCoinsProduct(1);
  PurchaseWorld::Drain();
  EXPECT_EQ(PurchaseWorld::Coins(), 3000);
  EXPECT_EQ(PurchaseWorld::OpenTransactions(), 1) << "the second is closed, the first waits for a start";
  world.Restart();
  EXPECT_EQ(PurchaseWorld::Coins(), 3000);
  EXPECT_EQ(PurchaseWorld::OpenTransactions(), 0);
}

// ---- subscriptions -----------------------------------------------------------------------------

void OfferVip() { GlobalConfig::instance().data.iapVipConfig.vip_product = VipPlacementModel{kVip, 4.99f}; }

const Events kVipStore = {{"purchase_vip_result", {{"result", 3}}},
                          {"purchase_vip_store", {{"productId", kVip}}}};
const Events kVipNoAnswer = {{"purchase_vip_result", {{"result", 1}}},
                             {"purchase_vip_failed", {{"error", -2}}}};

Events Join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The game's clock, stepped: the purchaser's retries wait on it (no engine runs here). A request
// that a step sends has its reply drained before this returns.
void Step(float seconds) {
  Scheduler::Current().UpdateTimers(seconds);
  ASSERT_TRUE(HttpClient::WaitUntilAllIdle(std::chrono::seconds(20)));
  PurchaseWorld::Drain();
}

// The server is down when the subscription is bought: the store keeps the transaction open, the
// check is sent again with growing waits and at the next start, and once the server is up its
// acceptance closes the transaction. The store report goes out once.
TEST(PurchaseSafetyTest, ASubscriptionCheckWaitsForTheServerAndIsSentAgain) {
  for (const char* platform : {"Android", "iPhone"}) {
    SCOPED_TRACE(platform);
    PurchaseWorld world;
    Device::SetPlatform(platform);
    testing::OrderServer server(world.folder);
    ASSERT_TRUE(server.Start());
    AppSettings::OverrideApiUrl(kDown);
    OfferVip();
    world.Start();
    int confirmed = 0;
    auto sub = QORVPurchaser::OnSubscriptionSucceed.Add([&](const std::string&) { ++confirmed; });

    QORVPurchaser::instance().BuyVip(kVip);
    ASSERT_TRUE(PumpUntil([] { return PurchaseWorld::Events().size() >= 4; }));
    EXPECT_EQ(PurchaseWorld::Events(), Join({kVipStore, kVipNoAnswer}));
    EXPECT_EQ(PurchaseWorld::OpenTransactions(), 1);
    EXPECT_EQ(QORVPurchaser::instance().ChecksWaiting(), 1u);

    // Sent again after the first wait, then after one twice as long.
    const float first = QORVPurchaser::kRetryFirstSeconds;
    Step(first - 1);
    EXPECT_EQ(PurchaseWorld::Events().size(), 4u);
    Step(1);
    EXPECT_EQ(PurchaseWorld::Events(), Join({kVipStore, kVipNoAnswer, kVipNoAnswer}));
    Step(2 * first - 1);
    EXPECT_EQ(PurchaseWorld::Events().size(), 6u);
    Step(1);
    EXPECT_EQ(PurchaseWorld::Events().size(), 8u);

    // A new start sends it again at once, without a second store report.
    EventManager::ClearSent();
    world.Restart(OfferVip);
    ASSERT_TRUE(PumpUntil([] { return PurchaseWorld::Events().size() >= 2; }));
    EXPECT_EQ(PurchaseWorld::Events(), kVipNoAnswer);
    EXPECT_EQ(PurchaseWorld::OpenTransactions(), 1);

    // The server is up: the next try is accepted and the store transaction closes.
    AppSettings::OverrideApiUrl(server.BaseUrl());
    Step(first);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(server.orders->Count(), 1);
    EXPECT_EQ(QORVPurchaser::instance().ChecksWaiting(), 0u);
    EXPECT_EQ(PurchaseWorld::OpenTransactions(), 0);
    EXPECT_EQ(PurchaseWorld::Events(), kVipNoAnswer) << "no report for a purchase of an earlier run";
    ASSERT_EQ(StoreSandbox::ReadLedger().size(), 1u);
    EXPECT_FALSE(
        SettingsStore::HasKey(QORVPurchaser::kCheckKeyPrefix + StoreSandbox::ReadLedger()[0].transactionID));

    // Answered: no later start asks again.
    EventManager::ClearSent();
    world.Restart(OfferVip);
    EXPECT_EQ(QORVPurchaser::instance().ChecksWaiting(), 0u);
    EXPECT_TRUE(PurchaseWorld::Events().empty());
  }
}

// ---- the piggy bank ----------------------------------------------------------------------------

// Bought at 1200 and approved only at the next start: the purchase pays the 1200 the player bought,
// whatever the pot did meanwhile; coins that came into the pot since stay there.
TEST(PurchaseSafetyTest, ThePiggyBankPaysThePotAsItStoodWhenBought) {
  struct Case {
    const char* name;
    std::function<void(QORVCoinsManager&)> meanwhile;
    int32_t pot;  // after the delivery
  } cases[] = {
      {"broken by videos, then 200 more",
       [](QORVCoinsManager& w) {
         w.AddAndClearPiggyBank();  // the third video's reward
         w.AddPiggyBank(200);
       },
       200},
      {"broken by videos", [](QORVCoinsManager& w) { w.AddAndClearPiggyBank(); }, 0},
      {"grown by 100", [](QORVCoinsManager& w) { w.AddPiggyBank(100); }, 100},
      {"as it was", [](QORVCoinsManager&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PurchaseWorld world(Json{{"purchase", "pending"}});
    world.Start();
    QORVCoinsManager::instance().AddPiggyBank(1200);
    QORVPurchaser::instance().BuyPiggyBank();
    PurchaseWorld::Drain();
    ASSERT_EQ(StoreSandbox::ReadLedger().size(), 1u);
    c.meanwhile(QORVCoinsManager::instance());
    const int32_t coins = PurchaseWorld::Coins();
    world.Sandbox({{"purchase", "succeed"}});
    world.Restart();
    EXPECT_EQ(PurchaseWorld::Coins() - coins, 1200);
    EXPECT_EQ(QORVCoinsManager::instance().piggyBankCount, c.pot);
    EXPECT_EQ(PurchaseWorld::OpenTransactions(), 0);
    EXPECT_FALSE(SettingsStore::HasKey(QORVPurchaser::kBoughtPotKey));
  }

  // A purchase that was cancelled leaves no bought pot behind.
  PurchaseWorld world(Json{{"purchase", "cancel"}});
  world.Start();
  QORVCoinsManager::instance().AddPiggyBank(1100);
  QORVPurchaser::instance().BuyPiggyBank();
  PurchaseWorld::Drain();
  EXPECT_FALSE(SettingsStore::HasKey(QORVPurchaser::kBoughtPotKey));
  EXPECT_EQ(QORVCoinsManager::instance().piggyBankCount, 1100);
}

}  // namespace
}  // namespace tw
