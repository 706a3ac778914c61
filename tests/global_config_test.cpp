// GlobalConfig against a loopback server: what counts as a configuration, what is kept, what is sent.
#include "services/global_config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>

#include "net_test_support.h"
#include "platform/app_version.h"
#include "platform/hash.h"
#include "platform/http.h"
#include "platform/record_file.h"
#include "platform/settings_store.h"
#include "services/app_info.h"
#include "services/game_config_key.h"

namespace tw {
namespace {

using testing::LoopbackServer;
using testing::PumpUntil;
using testing::ScratchDataFolder;

// One request as the server received it, with the query values already decoded. paramCount is
// there to expose a value that broke apart in transit, because a stray piece would arrive as an
// extra parameter.
struct Seen {
  std::string media, status, agent;
  size_t paramCount = 0;
};

// Reads the raw bytes. A file that cannot be opened gives an empty string and no error, so a
// caller that needs the file must check for it separately.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GlobalConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs on the server's thread. It records the request first, then waits if held, then reads
    // the reply, so a test can see that a request has arrived while its answer is still
    // outstanding.
    server_.server.Get("/configs", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The lock ends with this block, before the hold. Kept any longer, it would block
        // SeenRequests() on the test's thread for as long as the reply is held.
        std::lock_guard lock(mutex_);
        seen_.push_back({req.get_param_value("media"), req.get_param_value("status"),
                         req.get_header_value("User-Agent"), req.params.size()});
      }
      if (hold_) server_.HoldUntilReleased();
      // The reply is read after the hold, so a held request is answered with whatever Serve() set
      // last before the release.
      std::lock_guard lock(mutex_);
      res.status = status_;
      res.set_content(body_, type_);
    });
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(AppSettings::OverrideApiUrl(server_.Url()));
    // The event belongs to the class and not to an instance, so this one subscription counts
    // finishes whichever manager raises them.
    finished_ = GlobalConfig::OnConfigFinish.Add([this] { ++finishCount_; });
  }

  // Sets the answer for every request from now on, not just the next one. The lock keeps the
  // handler from seeing the status of one reply with the body of another.
  void Serve(int status, std::string body, std::string type = "application/json") {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    type_ = std::move(type);
  }

  // One fetch to its end, as the loading screen sees it.
  void Fetch() {
    bool done = false;
    // Tests call Fetch() several times, so the check is on the increase by one and not on a total.
    int finishesBefore = finishCount_;
    GlobalConfig::instance().UpdateConfig([&] { done = true; });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(finishCount_, finishesBefore + 1) << "OnConfigFinish is raised after every fetch";
    EXPECT_FALSE(GlobalConfig::instance().isRequesting);
  }

  // Returns a copy made under the lock, so the caller can examine it while the handler goes on
  // appending.
  std::vector<Seen> SeenRequests() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  std::filesystem::path StoredFile() const { return folder_.File("GlobalConfig.dat"); }

  // Declared first and so destroyed last: the folder is still there while the members below are
  // torn down.
  ScratchDataFolder folder_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
  // The default reply is a successful one without "data", which is no configuration. A test that
  // never calls Serve() gets fetches that end normally and change nothing.
  int status_ = 200;
  std::string body_ = "{}", type_ = "application/json";
  // Atomic because the test sets it while the handler reads it outside the mutex.
  std::atomic<bool> hold_{false};
  Subscription finished_;
  // No lock guards this counter, so the event has to be raised on the thread that runs the test.
  int finishCount_ = 0;
  LoopbackServer server_;  // last: its handlers use the members above until it has stopped
};

TEST_F(GlobalConfigTest, FirstLaunchWithoutServerKeepsTheBuiltInConfigurationAndWritesNothing) {
  // The API address set in SetUp() stays in force, so the fetch really goes out and fails to
  // connect. Fetch() still demands the callback and the finish event.
  server_.Stop();
  GlobalConfig::instance().Init();
  Fetch();
  const GameConfigModel& g = GlobalConfig::GetGameConfig();
  EXPECT_EQ(g.interstitial_ad_interval, 180);
  EXPECT_EQ(g.interstitial_ad_show_level, 11);
  EXPECT_EQ(g.banner_ad_show_level, 11);
  EXPECT_EQ(g.mrec_ad_show_level, 8);
  EXPECT_FALSE(g.show_banner_ad);
  EXPECT_EQ(g.level_success_type, 0);
  EXPECT_EQ(g.level_fail_type, 0);
  EXPECT_EQ(g.game_buffer_type, 0);
  EXPECT_FALSE(g.game_preget_grid);
  EXPECT_FALSE(g.piggy_ad_type);
  EXPECT_EQ(GlobalConfig::instance().data.ms, "sh");
  EXPECT_TRUE(GlobalConfig::instance().data.iapVipConfig.fv);
  EXPECT_TRUE(GlobalConfig::instance().data.iapVipConfig.xs_price);
  EXPECT_FALSE(std::filesystem::exists(StoredFile()));
}

TEST_F(GlobalConfigTest, APartialReplyTakesWhatItGivesAndDefaultsTheRestAndIsStored) {
  GlobalConfig::instance().Init();
  Serve(200, R"({"data": {"ms": "spring_test", "game": {"level_success_type": 2}}})");
  Fetch();
  // The same expectations serve the live configuration and the one reloaded from disk, so a field
  // lost in storage shows up in the second call.
  auto check = [](const GlobalConfig& c) {
    EXPECT_EQ(c.data.ms, "spring_test");
    // Starting from a default model and changing one field makes the comparison cover every other
    // game field as well.
    GameConfigModel expected;
    expected.level_success_type = 2;
    EXPECT_EQ(c.data.gameConfig, expected);
    EXPECT_EQ(c.data.version, 0);
    EXPECT_FALSE(c.data.haveLocalData);
  };
  check(GlobalConfig::instance());
  ASSERT_TRUE(std::filesystem::exists(StoredFile()));

  // The next launch starts from the stored configuration, before any fetch.
  Singletons::ResetAll();
  // With the server gone, the values checked next can come only from the stored file.
  server_.Stop();
  GlobalConfig::instance().Init();
  check(GlobalConfig::instance());
}

TEST_F(GlobalConfigTest, RepliesThatAreNotAConfigurationChangeNothing) {
  GlobalConfig::instance().Init();
  // These values differ from the built-in ones (0 and false), so a bad reply that reset the
  // configuration to defaults would be caught, not only one that was taken over.
  Serve(200, R"({"data": {"ms": "stored", "game": {"level_fail_type": 1, "show_banner_ad": true}}})");
  Fetch();
  const GlobalConfigModel stored = GlobalConfig::instance().data;
  // Comparing the file as well catches a reply that leaves memory alone but still alters what the
  // next launch would load.
  const std::string storedBytes = Slurp(StoredFile());

  // Well-formed and with a usable "ms", so only its size can rule it out: 1,048,576 characters of
  // padding plus 34 around them make 1,048,610 bytes, just over the limit.
  std::string big = R"({"data": {"ms": "big", "pad": ")" + std::string(1024 * 1024, 'x') + R"("}})";
  struct Case {
    const char* name;
    int status;
    std::string body;
    const char* type;
  } cases[] = {
      {"500 with a configuration body", 500, R"({"data": {"ms": "err"}})", "application/json"},
      {"404", 404, R"({"code": 404})", "application/json"},
      {"HTML page", 200, "<html><body>Service unavailable</body></html>", "text/html"},
      {"empty body", 200, "", "application/json"},
      {"no data", 200, R"({"code": 0})", "application/json"},
      {"data is null", 200, R"({"data": null})", "application/json"},
      {"data is a list", 200, R"({"data": [1, 2]})", "application/json"},
      {"data is text", 200, R"({"data": "ok"})", "application/json"},
      {"top level is a list", 200, R"([{"data": {}}])", "application/json"},
      {"cut off", 200, R"({"data": {"ms": "half")", "application/json"},
      {"over 1 MiB", 200, big, "application/json"},
  };
  // The cases share one manager and one file, so a change let through by one case also fails those
  // after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.status, c.body, c.type);
    Fetch();
    EXPECT_EQ(GlobalConfig::instance().data, stored);
    EXPECT_EQ(Slurp(StoredFile()), storedBytes);
  }
}

TEST_F(GlobalConfigTest, AReplySlowerThanTheTimeOutStillFinishes) {
  GlobalConfig::instance().Init();
  GlobalConfig::instance().SetRequestTimeout(0.2);
  // The handler sends nothing until Release(), which comes after Fetch(). The fetch can therefore
  // end only through the 0.2 s time-out.
  hold_ = true;
  Serve(200, R"({"data": {"ms": "late", "game": {"level_success_type": 1}}})");
  Fetch();
  server_.Release();
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 0);
  EXPECT_EQ(GlobalConfig::instance().data.ms, "sh");
  EXPECT_FALSE(std::filesystem::exists(StoredFile()));
}

// A reply with a member of the wrong type is no configuration: the stored one stays in force and on
// disk, as after a network failure, and the fetch still ends.
TEST_F(GlobalConfigTest, AReplyWithAWronglyTypedMemberIsLikeNoReply) {
  GlobalConfig::instance().Init();
  Serve(200, R"({"data": {"ms": "stored", "iap_diamonds": [{"productID": "coins.pack1", "price": 0.99}],
                          "game": {"level_success_type": 2, "level_fail_type": 0, "show_banner_ad": true}}})");
  Fetch();
  // The next launch: the configuration comes from the stored file.
  Singletons::ResetAll();
  GlobalConfig::instance().Init();
  const GlobalConfigModel stored = GlobalConfig::instance().data;
  // Guards the baseline. Had the first reply been refused, this would be the default 0, and the
  // comparisons below would only compare defaults with defaults.
  ASSERT_EQ(stored.gameConfig.level_success_type, 2);
  const std::string storedBytes = Slurp(StoredFile());

  const std::string repro = Slurp(std::filesystem::path(TW_SOURCE_DATA_DIR) /
                                  "../fuzz/repro/config_reply/level_success_type_string.json");
  // Slurp() gives an empty string for a missing file, which would quietly turn this case into an
  // empty body. The assertion also makes sure the file still holds the number as text.
  ASSERT_NE(repro.find(R"("level_success_type":"2")"), std::string::npos);
  // Puts a valid, different "ms" ahead of the faulty member, so a reply applied member by member
  // up to the fault would show as "new" in place of "stored".
  auto reply = [](const std::string& member) { return R"({"data": {"ms": "new", )" + member + "}}"; };
  // Does the same inside "game": level_fail_type 1 is valid but differs from the stored 0, so a
  // half-applied game section is noticed.
  auto game = [&](const std::string& member) {
    return reply(R"("game": {"level_fail_type": 1, )" + member + "}");
  };
  // Some values have the right JSON type but do not fit: 4000000000 is above the signed 32-bit
  // maximum of 2147483647, 2.5 is not whole, and 1e300 is beyond a float. In the first list a good
  // entry comes before the bad 17, so one bad entry refuses the whole reply.
  const std::string cases[] = {
      repro,
      game(R"("level_success_type": null)"),
      game(R"("interstitial_ad_interval": 4000000000)"),
      game(R"("banner_ad_show_level": 2.5)"),
      game(R"("show_banner_ad": 1)"),
      game(R"("game_buffer_type": [2])"),
      game(R"("game_preget_grid": "true")"),
      reply(R"("game": 7)"),
      reply(R"("game": null)"),
      reply(R"("ms": 7)"),
      reply(R"("version": "three")"),
      reply(R"("iap_diamonds": [{"productID": "coins.pack2", "value": 500}, 17])"),
      reply(R"("iap_diamonds": [{"productID": "coins.pack2", "productType": 9}])"),
      reply(R"("iap_diamonds": [{"productID": "coins.pack2", "price": "free"}])"),
      reply(R"("iap_diamonds": {"productID": "coins.pack2"})"),
      reply(R"("vip_config": {"fv": "no"})"),
      reply(R"("vip_config": {"vip_product": [1]})"),
      reply(R"("vip_config": {"vip_product": {"id": "vip", "price": 1e300}})"),
  };
  for (const std::string& body : cases) {
    SCOPED_TRACE(body);
    Serve(200, body);
    Fetch();
    EXPECT_EQ(GlobalConfig::instance().data, stored);
    EXPECT_EQ(Slurp(StoredFile()), storedBytes);
  }
}

// What a generous server may write still counts: whole numbers as 3.0, null for a text, a list or
// the VIP product, and members this game does not know.
TEST_F(GlobalConfigTest, WholeNumbersNullsAndUnknownMembersStillCount) {
  GlobalConfig::instance().Init();
  Serve(200, R"({"code": 0, "extra": [1], "data": {
      "ms": null,
      "iap_diamonds": null,
      "vip_config": {"vip_product": null, "xs_price": false, "later": {"a": 1}},
      "game": {"mrec_ad_show_level": 3.0, "level_fail_type": 1, "piggy_ad_type": true, "new_switch": "on"}}})");
  Fetch();
  // A copy and not a reference, because the reset below destroys the manager that holds the
  // original.
  const GlobalConfigModel d = GlobalConfig::instance().data;
  // A null text counts as not given, so the built-in value applies.
  EXPECT_EQ(d.ms, "sh");
  GameConfigModel expected;
  expected.mrec_ad_show_level = 3;
  expected.level_fail_type = 1;
  expected.piggy_ad_type = true;
  EXPECT_EQ(d.gameConfig, expected);
  EXPECT_TRUE(d.iapDiamonds.empty());
  EXPECT_TRUE(d.iapVipConfig.fv);
  EXPECT_FALSE(d.iapVipConfig.xs_price);
  EXPECT_FALSE(d.iapVipConfig.vip_product.has_value());

  // What was stored reads back as it was taken.
  Singletons::ResetAll();
  GlobalConfig::instance().Init();
  EXPECT_EQ(GlobalConfig::instance().data, d);
}

TEST_F(GlobalConfigTest, ASecondFetchWhileOneRunsDoesNothing) {
  GlobalConfig::instance().Init();
  hold_ = true;
  Serve(200, R"({"data": {"ms": "one"}})");
  bool first = false, second = false;
  GlobalConfig::instance().UpdateConfig([&] { first = true; });
  // The handler records a request before holding it, so from here on the first fetch is certainly
  // under way and its reply cannot have come yet.
  ASSERT_TRUE(PumpUntil([&] { return !SeenRequests().empty(); }));
  // This callback is dropped, not queued: it must stay silent even after the running fetch has
  // ended.
  GlobalConfig::instance().UpdateConfig([&] { second = true; });
  GlobalConfig::instance().UpdateConfig();
  server_.Release();
  ASSERT_TRUE(PumpUntil([&] { return first; }));
  // Absence cannot be waited for, so the queue is drained repeatedly to give a wrongly kept
  // callback or a second finish event the chance to run.
  for (int i = 0; i < 20; ++i) MainQueue::Drain();
  EXPECT_FALSE(second);
  EXPECT_EQ(finishCount_, 1);
  EXPECT_EQ(SeenRequests().size(), 1u);
  EXPECT_EQ(GlobalConfig::instance().data.ms, "one");

  // Once it has ended, the next call fetches again.
  Fetch();
  EXPECT_EQ(SeenRequests().size(), 2u);
}

TEST_F(GlobalConfigTest, SendsTheStoredAttributionAsSingleValuesAndTheUserAgent) {
  AppSettings::SetForTests("kAppId", "1234567890");
  // The cases hold what a query string would misread. Unescaped, "Ad Net & Co=1" would split at
  // the '&' and make three parameters with status, and '#' would cut off everything after it.
  // Empty values are still sent, so the count stays at two.
  struct Case {
    std::string media, status;
  } cases[] = {{"", ""}, {"Ad Net & Co=1", "Non-organic"}, {"ünï?#/+", "a b"}};
  GlobalConfig::instance().Init();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.media);
    // The settings change between fetches without another Init(), so every request has to read
    // them afresh.
    SettingsStore::SetString(GameConfigKey::kAppsflyerMedia, c.media);
    SettingsStore::SetString(GameConfigKey::kAppsflyerStatus, c.status);
    Fetch();
    Seen s = SeenRequests().back();
    EXPECT_EQ(s.media, c.media);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.paramCount, 2u);
  }
  SettingsStore::DeleteKey(GameConfigKey::kAppsflyerMedia);
  SettingsStore::DeleteKey(GameConfigKey::kAppsflyerStatus);
  // A space becomes %20 and not '+', '&' becomes %26, and an empty status keeps its key.
  EXPECT_EQ(GlobalConfig::ConfigUrl("a b&c", ""), server_.Url("/configs?media=a%20b%26c&status="));

  std::string md5 = Md5HexUpper(Device::UniqueDeviceId());
  // regex_match must cover the whole string, so this checks the length of 32 as well as the
  // upper-case digits.
  EXPECT_TRUE(std::regex_match(md5, std::regex("[0-9A-F]{32}")));
  EXPECT_EQ(AppInfo::instance().kDeviceMd5, md5);
  std::string agent =
      HttpClient::DefaultUserAgent() + " android/Tilewright/1234567890/" + AppVersion() + "/" + md5;
  EXPECT_EQ(AppInfo::instance().kUserAgent(), agent);
  EXPECT_EQ(SeenRequests().back().agent, agent);

  // The same AppInfo gave an android agent above, so the text has to be built at each call and not
  // kept from the first.
  Device::SetPlatform("iPhone");
  EXPECT_NE(AppInfo::instance().kUserAgent().find(" ios/Tilewright/"), std::string::npos);
}

TEST_F(GlobalConfigTest, AppInfoTakesTheAdvertisingIdWhenItArrives) {
  Device::SetAdvertisingIdForTests({"ad-id-1", true, ""});
  AppInfo& info = AppInfo::instance();
  // The answer waits in the main queue, so the id is still empty until the queue is drained.
  EXPECT_EQ(info.kIDFA, "");
  MainQueue::Drain();
  EXPECT_EQ(info.kIDFA, "ad-id-1");
  EXPECT_EQ(info.kAppName, "Tilewright");
  EXPECT_EQ(info.kAppVersion, AppVersion());

  // An empty answer leaves it empty; an answer for an AppInfo that is gone is dropped.
  Singletons::ResetAll();
  Device::SetAdvertisingIdForTests({"", false, "not allowed"});
  EXPECT_EQ(AppInfo::instance().kIDFA, "");
  Singletons::ResetAll();
  // The drain itself is the test: an answer still bound to the destroyed AppInfo would run here on
  // memory that is gone.
  MainQueue::Drain();
}

TEST_F(GlobalConfigTest, ADamagedStoredFileCountsAsAbsentAndIsKeptAside) {
  {
    // The inner block closes the stream, so the bytes are on disk before Init() reads the file.
    std::ofstream out(StoredFile(), std::ios::binary);
    out << "not a record file at all";
  }
  GlobalConfig::instance().Init();
  EXPECT_EQ(GlobalConfig::GetGameConfig(), GameConfigModel{});
  EXPECT_EQ(GlobalConfig::instance().data.ms, "sh");
  EXPECT_FALSE(std::filesystem::exists(StoredFile()));
  EXPECT_TRUE(std::filesystem::exists(folder_.File("GlobalConfig.dat.damaged-1")));

  // The damaged file was moved out of the way, so a new configuration can be stored under the
  // usual name and survive the next launch.
  Serve(200, R"({"data": {"ms": "fresh"}})");
  Fetch();
  Singletons::ResetAll();
  GlobalConfig::instance().Init();
  EXPECT_EQ(GlobalConfig::instance().data.ms, "fresh");
}

TEST_F(GlobalConfigTest, RepliesForAManagerThatIsGoneAreDropped) {
  GlobalConfig::instance().Init();
  hold_ = true;
  bool called = false;
  GlobalConfig::instance().UpdateConfig([&] { called = true; });
  ASSERT_TRUE(PumpUntil([&] { return !SeenRequests().empty(); }));
  // The order matters: the request has reached the server, then the manager goes, and only then is
  // the reply released, so it always arrives for a manager that no longer exists.
  Singletons::ResetAll();
  server_.Release();
  for (int i = 0; i < 20; ++i) MainQueue::Drain();
  EXPECT_FALSE(called);
  EXPECT_EQ(finishCount_, 0);
}

}  // namespace
}  // namespace tw
