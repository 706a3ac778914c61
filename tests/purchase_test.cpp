// Purchases: what each bought product grants and reports, once per transaction, through the store
// sandbox; restarts, restore, receipt validation against the order service, and the store sheet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "config_server.h"
#include "order_service.h"
#include "order_store.h"
#include "platform/device.h"
#include "platform/hash.h"
#include "purchase_support.h"
#include "services/global_config.h"
#include "support/game_fixture.h"
#include "support/kill_child.h"
#include "support/log_capture.h"
#include "support/task_reports.h"

namespace tw {
namespace {

using testing::LogCapture;
using testing::PumpUntil;
using testing::PurchaseWorld;
using Events = std::vector<std::pair<std::string, Json>>;

// Buys products through QORVPurchaser against a sandbox store and compares what is left behind:
// coins and props, reported events, and the state of the store's ledger. A purchase call just
// posts work, so a test drains the main queue to let the delivery happen, or pumps until enough
// events are in when the answer comes over HTTP. Events pile up in EventManager until cleared, so
// they are cleared before a step whose reports are compared. Restarting a PurchaseWorld rebuilds
// the managers on the same data folder, which is how deferred, reopened and restored transactions
// reach the game. The kill test shares that folder with child processes and recomputes the
// player's holdings from the ledger.
const std::string kBundle = "com.example.tilewright";
std::string Id(const std::string& suffix) { return kBundle + "." + suffix; }

// The catalogue products bought through the named forms, as the shop, the gift pop-up and the
// piggy bank buy them.
TEST(PurchaseTest, EdgeCasesOfTheCatalogue) {
  // One purchase with everything it may change. The four numbers are differences from the state
  // just before the purchase, not totals, and events is the complete list in order, so an extra or
  // repeated report fails the case. An empty before or check is skipped.
  struct Case {
    const char* name;
    Json sandbox;
    std::function<void()> before;
    std::function<void(QORVPurchaser&)> buy;
    int coins, recall, tip, exchange;
    Events events;
    std::function<void(const LogCapture&)> check;
  };
  // The check lambdas in the table capture these by reference, so they are declared ahead of it
  // and shared by the cases; the loop sets them back to zero for each one.
  int gifts = 0, piggies = 0, removeAds = 0, succeeded = 0;
  const Json succeed = {{"purchase", "succeed"}};
  // The reports of a purchase granted on delivery, in order: result 0 with the product's event,
  // then result 3 with the store event. A subscription reports the result 3 pair first, because
  // its acceptance has to wait for the server.
  auto fourOf = [](const std::string& category, const std::string& id) {
    return Events{{"purchase_" + category + "_result", {{"result", 0}}},
                  {"purchase_" + category, {{"productId", id}}},
                  {"purchase_" + category + "_result", {{"result", 3}}},
                  {"purchase_" + category + "_store", {{"productId", id}}}};
  };
  // Rows that grant nothing matter as much as those that pay. The indexes 3 and -1 must be turned
  // away before BuyProductID logs a line, and the pack delivered twice expects the same 5000
  // coins, 50 of each prop and four events as a single delivery.
  const Case cases[] = {
      {"the gift",
       succeed,
       {},
       [](QORVPurchaser& p) { p.BuyGift(); },
       1000,
       10,
       10,
       10,
       // The gift's id fits no category: both of its reports go out as the error event.
       {{"iap_error", {{"error", -1}}}, {"iap_error", {{"error", -1}}}},
       [&](const LogCapture&) {
         EXPECT_TRUE(PurchaseWorld::User().isGiftPurchased);
         EXPECT_EQ(gifts, 1) << "the gift card closes and the home page redraws";
         EXPECT_EQ(succeeded, 1);
       }},
      {"the piggy bank holding 1200", succeed, [] { QORVCoinsManager::instance().AddPiggyBank(1200); },
       [](QORVPurchaser& p) { p.BuyPiggyBank(); }, 1200, 0, 0, 0, fourOf("piggybank", Id("piggybank")),
       [&](const LogCapture&) {
         // The 1200 moves rather than being copied: the coins rise by 1200 and the pot falls to 0
         // in the same purchase.
         EXPECT_EQ(QORVCoinsManager::instance().piggyBankCount, 0);
         EXPECT_EQ(piggies, 1) << "the piggy-bank pop-up closes";
         EXPECT_EQ(succeeded, 0) << "no shop toast for the piggy bank";
         EXPECT_EQ(testing::TaskReports::Of(6), 1);
       }},
      {"a cancelled pack",
       {{"purchase", "cancel"}},
       {},
       [](QORVPurchaser& p) { p.BuyPackage(0); },
       0,
       0,
       0,
       0,
       {{"purchase_pack_result", {{"result", 2}}}},
       {}},
      {"BuyPackage(3)",
       succeed,
       {},
       [](QORVPurchaser& p) { p.BuyPackage(3); },
       0,
       0,
       0,
       0,
       {},
       [](const LogCapture& log) { EXPECT_TRUE(log.Starting("BuyProductID").empty()); }},
      {"BuyCoinsProduct(-1)",
       succeed,
       {},
       [](QORVPurchaser& p) { p.BuyCoinsProduct(-1); },
       0,
       0,
       0,
       0,
       {},
       [](const LogCapture& log) { EXPECT_TRUE(log.Starting("BuyProductID").empty()); }},
      {"a coin pack",
       succeed,
       {},
       [](QORVPurchaser& p) { p.BuyCoinsProduct(0); },
       1000,
       0,
       0,
       0,
       fourOf("coins", Id("coins1")),
       {}},
      {"a pack the store delivers twice",
       {{"purchase", "twice"}},
       {},
       [](QORVPurchaser& p) { p.BuyPackage(2); },
       5000,
       50,
       50,
       50,
       fourOf("pack", Id("pack3")),
       {}},
      {"a declined payment",
       {{"purchase", "fail"}, {"failure_reason", "PaymentDeclined"}},
       {},
       [](QORVPurchaser& p) { p.BuyRecall(); },
       0,
       0,
       0,
       0,
       {{"purchase_recallpack_result", {{"result", 1}}}, {"purchase_recallpack_failed", {{"error", -1}}}},
       [](const LogCapture& log) {
         // Comparing the whole list, not one element, also proves that the failure was logged
         // once.
         EXPECT_EQ(log.Starting("OnPurchaseFailed"),
                   std::vector<std::string>{"OnPurchaseFailed: FAIL. Product: '" + Id("recallpack") +
                                            "', PurchaseFailureReason: PaymentDeclined"});
       }},
      {"ad removal",
       succeed,
       {},
       [](QORVPurchaser& p) { p.BuyRemoveAds(); },
       0,
       0,
       0,
       0,
       fourOf("noads", Id("noads")),
       [&](const LogCapture&) {
         EXPECT_TRUE(PurchaseWorld::User().isRemoveAds);
         EXPECT_EQ(removeAds, 1);
       }},
      {"restore on Android",
       succeed,
       [] { Device::SetPlatform("Android"); },
       [](QORVPurchaser& p) { p.RestorePurchases(); },
       0,
       0,
       0,
       0,
       {},
       [](const LogCapture& log) {
         EXPECT_EQ(log.Starting("RestorePurchases"),
                   std::vector<std::string>{
                       "RestorePurchases FAIL. Not supported on this platform. Current = Android"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PurchaseWorld world(c.sandbox);
    world.Start();
    gifts = piggies = removeAds = succeeded = 0;
    testing::TaskReports reports;
    auto s1 = QORVPurchaser::OnGiftPurchased.Add([&] { ++gifts; });
    auto s2 = QORVPurchaser::OnPiggyBankPurchased.Add([&] { ++piggies; });
    auto s3 = QORVPurchaser::OnRemoveAdsPurchased.Add([&] { ++removeAds; });
    auto s4 = QORVPurchaser::OnPurchaseSucceed.Add([&] { ++succeeded; });
    // Runs after Start, when the managers have loaded their data, and before the baselines and
    // ClearSent below, so that nothing it does is counted as the purchase's effect.
    if (c.before) c.before();
    const int coins = PurchaseWorld::Coins();
    // A copy on purpose: User() returns a reference to the live record, and through a reference
    // each difference below would come out as 0. A new player already holds some props, so totals
    // would not equal what the product grants.
    const UserData before = PurchaseWorld::User();
    EventManager::ClearSent();
    LogCapture log;
    c.buy(QORVPurchaser::instance());
    EXPECT_TRUE(PurchaseWorld::Events().empty()) << "nothing is reported inside the call";
    PurchaseWorld::Drain();
    EXPECT_EQ(PurchaseWorld::Coins() - coins, c.coins);
    EXPECT_EQ(PurchaseWorld::User().recallCount - before.recallCount, c.recall);
    EXPECT_EQ(PurchaseWorld::User().autoTipCount - before.autoTipCount, c.tip);
    EXPECT_EQ(PurchaseWorld::User().exchangeCount - before.exchangeCount, c.exchange);
    EXPECT_EQ(PurchaseWorld::Events(), c.events);
    EXPECT_EQ(PurchaseWorld::OpenTransactions(), 0) << "every delivered transaction is finished";
    // The message is evaluated only when the expectation fails, that is when errors has a first
    // element, so indexing it here does not touch an empty list.
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    if (c.check) c.check(log);
  }
}

// The store keeps a transaction open until the game has granted it; a deferred approval and an
// open transaction arrive at the next start, and neither is granted twice.
TEST(PurchaseTest, LaterDeliveriesAreGrantedOnce) {
  // With this setting the store keeps a purchase waiting for approval instead of delivering it.
  PurchaseWorld world(Json{{"purchase", "pending"}});
  world.Start();
  QORVPurchaser::instance().BuyCoinsProduct(1);
  PurchaseWorld::Drain();
  EXPECT_EQ(PurchaseWorld::Coins(), 0);
  QORVPurchaser::instance().BuyCoinsProduct(1);  // the first is still waiting for approval
  PurchaseWorld::Drain();
  // These two events belong to the second attempt alone. The deferred first purchase has reported
  // nothing, and the refused second one adds no ledger entry, which the size check below confirms.
  EXPECT_EQ(PurchaseWorld::Events(),
            (Events{{"purchase_coins_result", {{"result", 1}}}, {"purchase_coins_failed", {{"error", -1}}}}));
  ASSERT_EQ(StoreSandbox::ReadLedger().size(), 1u);
  EXPECT_EQ(StoreSandbox::ReadLedger()[0].state, "deferred");

  world.Sandbox({{"purchase", "succeed"}});
  world.Restart();
  EXPECT_EQ(PurchaseWorld::Coins(), 2000) << "approved and delivered at the next start";
  EXPECT_EQ(PurchaseWorld::OpenTransactions(), 0);

  // A transaction granted but not finished (the kill case, made by hand): delivered again, not
  // granted again.
  auto ledger = Json::parse(std::ifstream(world.folder.File("StoreSandboxLedger.json")));
  // An open entry is delivered again at the next start. The game finds its id among the finished
  // transactions and closes it without paying, so the coins stay at 2000 instead of reaching 4000.
  ledger["transactions"][0]["state"] = "open";
  // The temporary stream is closed at the end of this statement, so the edited ledger is complete
  // on disk before Restart reads it.
  std::ofstream(world.folder.File("StoreSandboxLedger.json")) << ledger.dump();
  world.Restart();
  EXPECT_EQ(PurchaseWorld::Coins(), 2000);
  EXPECT_EQ(PurchaseWorld::OpenTransactions(), 0);
  // The repeated delivery must not add its id a second time.
  EXPECT_EQ(GameUserData::instance().purchases.finishedTransactions.size(), 1u);
}

// Restore on iPhone delivers the owned ad removal again: granted to a fresh install, ignored by the
// install that has it.
TEST(PurchaseTest, RestoreOnIPhoneGrantsOwnedProductsToAFreshInstall) {
  PurchaseWorld world;
  Device::SetPlatform("iPhone");
  world.Start();
  QORVPurchaser::instance().BuyRemoveAds();
  PurchaseWorld::Drain();
  ASSERT_TRUE(PurchaseWorld::User().isRemoveAds);

  int restored = 0;
  auto sub = QORVBasePurchaser::OnRestoreSucceed.Add([&] { ++restored; });
  EventManager::ClearSent();
  QORVPurchaser::instance().RestorePurchases();
  PurchaseWorld::Drain();
  EXPECT_EQ(restored, 1);
  EXPECT_TRUE(PurchaseWorld::Events().empty()) << "already granted: nothing to report";

  // The game reinstalled: the player's files are gone, the store account remains.
  std::filesystem::remove(world.folder.File("userInfo.dat"));
  // This journal goes together with the player record: it remembers which transactions were
  // granted, and a fresh install must not know of any. The store's ledger stays, since it stands
  // for the account and not for the install.
  std::filesystem::remove(world.folder.File("PurchaseCache.dat"));
  world.Restart();
  // A start by itself does not bring a finished purchase back on iPhone; the player has to ask for
  // it with RestorePurchases.
  EXPECT_FALSE(PurchaseWorld::User().isRemoveAds);
  LogCapture log;
  QORVPurchaser::instance().RestorePurchases();
  PurchaseWorld::Drain();
  EXPECT_TRUE(PurchaseWorld::User().isRemoveAds);
  EXPECT_EQ(
      log.Starting("RestorePurchases"),
      (std::vector<std::string>{"RestorePurchases started ...",
                                "RestorePurchases continuing: True. If no further messages, no purchases "
                                "available to restore."}));
}

// ---- receipt validation ------------------------------------------------------------------------

// A store that delivers one purchase with the receipt it is given.
class OneReceiptStore : public Store {
 public:
  explicit OneReceiptStore(std::string receipt) : receipt_(std::move(receipt)) {}
  void Initialize(StoreListener* l, std::vector<ProductDefinition> products) override {
    listener_ = l;
    for (auto& d : products) products_.push_back({d, true, d.id, "$1", "", ""});
    // Posted rather than called, so the listener hears of it when the queue is drained and not
    // while it is still inside its own Initialize call.
    MainQueue::Post([this] { listener_->OnInitialized(); });
  }
  void Detach(StoreListener*) override { listener_ = nullptr; }
  bool IsReady() const override { return true; }
  // Answers null for an unknown id. The pointer stays valid because products_ grows only in
  // Initialize.
  const StoreProduct* WithID(const std::string& id) const override {
    for (auto& p : products_)
      if (p.definition.id == id) return &p;
    return nullptr;
  }
  void InitiatePurchase(const std::string& id) override {
    // Works on a copy, so the catalogue entry never carries a receipt or a transaction id. The id
    // must be one that Initialize was given, because the result of WithID is used without a check.
    StoreProduct p = *WithID(id);
    p.transactionID = "T-1";
    p.receipt = receipt_;
    MainQueue::Post([this, p] {
      // The closure owns its copy of the product, since the local is gone by the time the queue
      // runs. Detach may have been called in between, hence the test of the listener.
      if (listener_) listener_->ProcessPurchase(p);
    });
  }
  // There is no ledger behind this store, so nothing has to be closed; its test looks at events
  // and log lines.
  void ConfirmPendingPurchase(const std::string&) override {}
  void RestoreTransactions(std::function<void(bool)> done) override { done(false); }

 private:
  std::string receipt_;
  StoreListener* listener_ = nullptr;
  std::vector<StoreProduct> products_;
};

const std::string kVip = "com.example.tilewright.vipmonth";

// The subscription on offer comes from the global configuration, so this has to run before Start
// and again for each new run, which is why it is also passed to Restart.
void OfferVip() { GlobalConfig::instance().data.iapVipConfig.vip_product = VipPlacementModel{kVip, 4.99f}; }

// What is reported as soon as the store delivers a subscription, before any answer from the server
// is known. The accepted and refused lists both begin with it.
Events VipStore() {
  return {{"purchase_vip_result", {{"result", 3}}}, {"purchase_vip_store", {{"productId", kVip}}}};
}
Events VipAccepted() {
  Events e = VipStore();
  e.push_back({"purchase_vip_result", {{"result", 0}}});
  e.push_back({"purchase_vip", {{"productId", kVip}}});
  return e;
}
// The code tells where the check ended. A code sent by the server is passed on as it is, such as
// 1005 or 9; -1 means the receipt could not be read, -2 that no usable answer came, and -3 that an
// iPhone reply did not name this purchase's transaction.
Events VipRefused(int code) {
  Events e = VipStore();
  e.push_back({"purchase_vip_result", {{"result", 1}}});
  e.push_back({"purchase_vip_failed", {{"error", code}}});
  return e;
}

// Only a real acceptance confirms a subscription; every other answer is a failure with its code.
TEST(PurchaseTest, ValidationAcceptsOnlyARealAcceptance) {
  // The platforms differ in what counts as acceptance: iPhone needs code 0 and the matching
  // transaction id, Android needs just code 0. The body decides before the HTTP status, so a 409
  // carrying code 1005 reports 1005, while a 502 with plain text reports -2. A code of the wrong
  // type, or data that is an array, is no usable answer either.
  struct Case {
    const char* platform;
    int status;        // 0: nobody listens
    std::string body;  // "TXN" stands for the purchase's transaction id
    Events events;
  } cases[] = {
      {"iPhone", 200, R"({"code":0,"data":{"transaction_id":"TXN"}})", VipAccepted()},
      {"iPhone", 200, R"({"code":0,"data":{"transaction_id":"another"}})", VipRefused(-3)},
      {"iPhone", 200, R"({"code":0})", VipRefused(-3)},
      {"iPhone", 200, R"({"code":1005,"msg":"used"})", VipRefused(1005)},
      {"Android", 200, R"({"code":0})", VipAccepted()},
      {"Android", 200, R"({"code":9})", VipRefused(9)},
      {"Android", 409, R"({"code":1005,"msg":"transaction already used"})", VipRefused(1005)},
      {"Android", 502, "bad gateway", VipRefused(-2)},
      {"Android", 200, "not json", VipRefused(-2)},
      {"Android", 200, R"({"code":"0"})", VipRefused(-2)},
      {"Android", 200, R"({"code":0,"data":[]})", VipRefused(-2)},
      {"Android", 0, "", VipRefused(-2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.status) + " " + c.body);
    PurchaseWorld world;
    Device::SetPlatform(c.platform);
    testing::LoopbackServer server;
    std::string posted;
    // Both paths are served on either platform, so a request sent to the wrong one is still
    // answered and then caught by the comparison of posted.
    for (const char* path : {"/v1/iap-orders", "/v1/android-orders"})
      server.server.Post(path, [&](const httplib::Request& req, httplib::Response& res) {
        std::string txn =
            req.get_param_value(c.platform == std::string("iPhone") ? "transaction_identifier" : "order_id");
        std::string body = c.body;
        // Puts the id just received in place of the mark, which makes the reply match the
        // purchase. A body that says "another" has no mark and goes out unchanged, giving the -3
        // case.
        if (auto at = body.find("TXN"); at != std::string::npos) body.replace(at, 3, txn);
        res.status = c.status;
        res.set_content(body, "application/json");
        // Set before the handler returns, and so before the reply is sent; once the answer's
        // events have arrived, this holds the path.
        posted = req.path;
      });
    ASSERT_TRUE(server.Start());
    AppSettings::OverrideApiUrl(c.status ? server.Url() : "http://127.0.0.1:9");
    OfferVip();
    world.Start();
    QORVPurchaser::instance().BuyVip(kVip);
    // Accepted and refused checks both end with four events, two from the store and two from the
    // answer, so one count fits each row.
    ASSERT_TRUE(PumpUntil([] { return PurchaseWorld::Events().size() >= 4; }));
    EXPECT_EQ(PurchaseWorld::Events(), c.events);
    if (c.status) {
      EXPECT_EQ(posted, c.platform == std::string("iPhone") ? "/v1/iap-orders" : "/v1/android-orders");
    }
  }

  // A Google Play payload that does not parse is a failure, not a crash.
  PurchaseWorld world;
  Device::SetPlatform("Android");
  // Installed before Start so that the purchaser connects to this store. The outer JSON is well
  // formed, but the payload string inside it, {"json": 7, lacks its closing brace and fails when
  // it is parsed in turn.
  Store::Install(std::make_unique<OneReceiptStore>(R"({"Store":"GooglePlay","Payload":"{\"json\": 7"})"));
  OfferVip();
  world.Start();
  LogCapture log;
  QORVPurchaser::instance().BuyVip(kVip);
  // Draining is enough here: the unreadable receipt ends the check before a request is sent, so
  // there is no reply to wait for.
  PurchaseWorld::Drain();
  EXPECT_EQ(PurchaseWorld::Events(), VipRefused(-1));
  EXPECT_EQ(log.errors, std::vector<std::string>{"receipt of " + kVip + " cannot be read"});
}

// A subscription bought through BuyVip, validated by the order service: accepted once; the same
// receipt posted again (a reinstall) is refused; a forged signature is refused.
TEST(PurchaseTest, SubscriptionValidatedByTheOrderService) {
  for (const char* platform : {"iPhone", "Android"}) {
    SCOPED_TRACE(platform);
    PurchaseWorld world;
    Device::SetPlatform(platform);
    testing::OrderServer server(world.folder);
    std::shared_ptr<server::OrderStore> orders = server.orders;
    const server::ServerOptions& options = server.options;
    ASSERT_TRUE(server.Start());
    AppSettings::OverrideApiUrl(server.BaseUrl());
    OfferVip();
    // Lives through the whole platform round, so the "Buy vip success" lines add up: one after the
    // purchase, two after the same device's reinstall.
    LogCapture log;
    std::vector<std::string> receipts;
    world.Start();
    // Buys once and waits for as many events as expected. isWantBuy is still set after a refusal
    // and is cleared by an acceptance, so its expected value follows from the list passed in.
    auto buy = [&](Events expected) {
      EventManager::ClearSent();
      QORVPurchaser::instance().BuyVip(kVip);
      ASSERT_TRUE(PumpUntil([&] { return PurchaseWorld::Events().size() >= expected.size(); }))
          << PurchaseWorld::Events().size() << " events";
      EXPECT_EQ(PurchaseWorld::Events(), expected);
      EXPECT_EQ(QORVPurchaser::instance().isWantBuy, expected != VipAccepted())
          << "cleared by a confirmation";
    };
    buy(VipAccepted());
    EXPECT_EQ(orders->Count(), 1);
    EXPECT_TRUE(log.Starting("Buy vip success").size() == 1);

    // Reinstalled: the store hands the owned subscription to the fresh install (restore on iPhone,
    // every start on Google Play), and the game posts the same receipt again. From the device that
    // bought it, that is the same acceptance again; from another device, a replay refused.
    auto reinstall = [&](bool anotherDevice) {
      std::filesystem::remove(world.folder.File("userInfo.dat"));
      std::filesystem::remove(world.folder.File("PurchaseCache.dat"));
      if (anotherDevice) {
        // The id has to go from disk and from memory, or the next request would still come from
        // the old device. The platform is set again after the reset.
        std::filesystem::remove(world.folder.File("device_id"));
        Device::ResetForTests();
        Device::SetPlatform(platform);
      }
      EventManager::ClearSent();
      world.Restart(OfferVip);
      if (std::string(platform) == "iPhone") QORVPurchaser::instance().RestorePurchases();
    };
    reinstall(false);
    // Waits for the log line and not for events: the store's two events are out before the server
    // replies, and this acceptance adds none, because the purchase was not made in this run.
    ASSERT_TRUE(PumpUntil([&] { return log.Starting("Buy vip success").size() == 2; }));
    EXPECT_EQ(PurchaseWorld::Events(), VipStore());
    reinstall(true);
    ASSERT_TRUE(PumpUntil([&] { return PurchaseWorld::Events().size() >= 4; }));
    EXPECT_EQ(PurchaseWorld::Events(), VipRefused(server::kOrderAlreadyUsed));
    EXPECT_EQ(orders->Count(), 1);

    // Signed with another key: refused, and the order is not kept.
    AppSettings::SetForTests(StoreSandbox::kSigningKeySetting, "not-the-servers-key");
    AppSettings::OverrideApiUrl(server.BaseUrl());
    // The order service took its key when it was built, so the changed setting alters what the
    // store signs with but not what the server checks against.
    buy(VipRefused(server::kOrderBadSignature));
    EXPECT_EQ(orders->Count(), 1);

    // The receipt, its token and the key appear in no log line, no event and no file but the ledger.
    std::vector<std::string> secrets = {options.storeKey, "not-the-servers-key"};
    for (const auto& e : StoreSandbox::ReadLedger()) {
      // Both the whole token and its bare signature are searched for, so a line that carries just
      // the signature is caught too.
      secrets.push_back(StoreSandbox::MakeSignedToken(e, options.storeKey));
      secrets.push_back(
          HmacSha256Hex(options.storeKey, StoreSandbox::SignedMessage(e.productID, e.transactionID, e.time)));
    }
    std::vector<std::string> texts = log.lines;
    const std::vector<std::string> serverLines = server.Lines();
    texts.insert(texts.end(), serverLines.begin(), serverLines.end());
    // Reads the unfiltered list, so the ad and task reports that PurchaseWorld::Events leaves out
    // are searched as well.
    for (const auto& e : EventManager::Sent()) texts.push_back(e.params.dump());
    for (const auto& f : std::filesystem::directory_iterator(world.folder.path)) {
      // The ledger is the store's own record and orders.db is the server's; the other files in the
      // folder are searched.
      if (f.path().filename() == "StoreSandboxLedger.json" || f.path().filename() == "orders.db") continue;
      std::ifstream in(f.path(), std::ios::binary);
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const auto& t : texts)
      for (const auto& s : secrets) EXPECT_EQ(t.find(s), std::string::npos) << t.substr(0, 200);
    // The settings outlast the world, and the next platform's OrderServer reads its key from them,
    // so the replaced key must not stay.
    AppSettings::ResetForTests();
  }
}

// ---- the kill test -----------------------------------------------------------------------------

// A child buys packs in a loop and is killed: at random moments, and (every other kill) stopped in
// the window between the store's delivery and the finish, so that the window is covered whatever
// the machine's speed. Afterwards the props and coins are exactly what the ledger says was paid.
TEST(PurchaseTest, KilledBetweenDeliveryAndFinishGrantsEveryPackExactlyOnce) {
  const std::string child = std::string(TW_TEST_HELPER_DIR) + "/purchase_crash_child";
  ASSERT_TRUE(std::filesystem::exists(child)) << child;
  PurchaseWorld world;
  // A fixed seed repeats the same modes, round counts and delays on each run, though where a timed
  // kill lands still depends on the machine.
  std::mt19937 rng(16);
  int killedOpen = 0;
  constexpr int kKills = 60;
  // Random numbers are drawn in this order: the rounds (by the caller), the child's seed, the delay.
  auto run = [&](const std::string& mode, int rounds, bool kill) {
    std::vector<std::string> args = {child, world.folder.path, std::to_string(rng()), mode};
    if (mode == "hold") args.push_back(std::to_string(rounds));
    testing::KillResult r;
    if (kill) {
      // Between 0 and 19999 microseconds. It is drawn in hold mode too, where it goes unused, so
      // that both modes take the same number of values from the generator.
      const std::chrono::microseconds runOn(rng() % 20000);
      r = testing::RunAndKill(std::move(args), rounds, mode == "hold" ? std::chrono::microseconds(0) : runOn);
    } else {
      r = testing::RunToEnd(std::move(args), rounds);
    }
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.rounds, rounds) << "child ended early";
    if (kill) {
      // A child that finished by itself was not interrupted, and its round would prove nothing
      // about a kill.
      ASSERT_TRUE(WIFSIGNALED(r.status)) << "child ended on its own, status " << r.status;
    } else {
      ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
    }
  };
  for (int attempt = 0; attempt < kKills; ++attempt) {
    SCOPED_TRACE(attempt);
    // Odd attempts hold, which makes 30 of the 60.
    const bool hold = attempt % 2 == 1;
    run(hold ? "hold" : "buy", 1 + static_cast<int>(rng() % 3), true);
    // An ASSERT inside the lambda returns from the lambda alone, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;
    // Read from the ledger file in the shared folder, so the parent sees what the child left
    // without starting the game and delivering it.
    const bool open = PurchaseWorld::OpenTransactions() > 0;
    if (hold) {
      ASSERT_TRUE(open) << "a purchase granted and killed before its finish is still open";
    }
    killedOpen += open;
  }
  // One last start delivers what is still open and buys nothing.
  run("settle", 1, false);
  ASSERT_FALSE(HasFatalFailure());
  std::printf("[ kills ] %d of %d kills left a delivered transaction unfinished (%d of them stopped there)\n",
              killedOpen, kKills, kKills / 2);

  // The first start in this process. It also reopens the settings, which the constructor opened
  // before the children wrote their coins.
  world.Restart();
  IAPConfig& catalogue = IAPConfig::instance();
  // A new player's holdings: no coins and 6 of each prop. Each ledger entry adds what the
  // catalogue promises for it; a pack3, for example, adds 5000 coins and 50 of each prop.
  int64_t coins = 0, recall = 6, tip = 6, exchange = 6;
  std::set<std::string> paid;
  bool gift = false;
  for (const auto& e : StoreSandbox::ReadLedger()) {
    EXPECT_EQ(e.state, "finished") << e.transactionID;
    const IAPItem* item = catalogue.Find(e.productID);
    ASSERT_NE(item, nullptr) << e.productID;
    coins += item->value;
    recall += item->recallCount;
    tip += item->tipCount;
    exchange += item->exchangeCount;
    gift = gift || e.productID == Id("gift");
    paid.insert(e.transactionID);
  }
  // Keeps the comparisons below from passing on an empty or short ledger. Each attempt runs one to
  // three rounds, so 60 attempts go past 60 purchases once any of them runs more than one.
  EXPECT_GT(paid.size(), static_cast<size_t>(kKills));
  EXPECT_EQ(PurchaseWorld::Coins(), coins);
  EXPECT_EQ(PurchaseWorld::User().recallCount, recall);
  EXPECT_EQ(PurchaseWorld::User().autoTipCount, tip);
  EXPECT_EQ(PurchaseWorld::User().exchangeCount, exchange);
  EXPECT_EQ(PurchaseWorld::User().isGiftPurchased, gift);
  const auto& finished = GameUserData::instance().purchases.finishedTransactions;
  EXPECT_EQ(std::set<std::string>(finished.begin(), finished.end()), paid);
  // The set comparison above would hide an id recorded twice; the plain count does not.
  EXPECT_EQ(finished.size(), paid.size()) << "each transaction granted once";
  // Nothing may be left half granted in the journal after the last start.
  EXPECT_FALSE(GameUserData::instance().purchases.pending.has_value());
}

// ---- the store sheet ---------------------------------------------------------------------------

class StoreSheetTest : public testing::GameTest {
 protected:
  StoreSheetTest() : GameTest(true) {}
};

// The sheet covers the game and takes every touch; Cancel and Buy answer the purchase.
TEST_F(StoreSheetTest, SheetOverTheGameAnswersCancelAndBuy) {
  std::ofstream(dir.path() + "/" + StoreSandbox::kSettingsFile) << R"({"purchase": "ask"})";
  BootToHome();
  PurchaseWorld::Drain();
  ASSERT_NE(QORVBasePurchaser::m_StoreController, nullptr) << "the store starts when the player is let in";
  // Looked up before the sheet opens, so that the same button can be tapped while the sheet lies
  // over it.
  Node* play = harness->Find("Play");
  ASSERT_NE(play, nullptr);
  EventManager::ClearSent();

  QORVPurchaser::instance().BuyCoinsProduct(2);
  // The sheet is not there when the call returns; the game has to be stepped before it can be
  // found.
  harness->Step(0.1f);
  Node* sheet = harness->Find("StoreSheetCanvas/Sheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(harness->Find("StoreSheetCanvas/Sheet/Title")->text->value, "5000 Coins");
  EXPECT_EQ(harness->Find("StoreSheetCanvas/Sheet/Price")->text->value, "$14.99");
  EXPECT_FALSE(harness->TapNode(play)) << "the sheet takes every touch";
  Shot("store_sheet.png");

  ASSERT_TRUE(harness->Tap("StoreSheetCanvas/Sheet/Cancel"));
  harness->Step(0.1f);
  EXPECT_EQ(harness->Find("StoreSheetCanvas/Sheet"), nullptr);
  // A cancelled purchase reports result 2 and nothing more, unlike a declined payment, which
  // reports result 1 followed by a failed event.
  EXPECT_EQ(PurchaseWorld::Events(), (Events{{"purchase_coins_result", {{"result", 2}}}}));

  // Taken after the cancelled attempt, so the 5000 checked below is what the Buy tap alone paid.
  const int coins = PurchaseWorld::Coins();
  EventManager::ClearSent();
  QORVPurchaser::instance().BuyCoinsProduct(2);
  harness->Step(0.1f);
  ASSERT_TRUE(harness->Tap("StoreSheetCanvas/Sheet/Buy"));
  harness->Step(0.1f);
  EXPECT_EQ(PurchaseWorld::Coins(), coins + 5000);
  EXPECT_EQ(PurchaseWorld::Events().size(), 4u);
}

}  // namespace
}  // namespace tw
