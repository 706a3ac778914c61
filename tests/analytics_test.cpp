// Analytics and attribution: the counted opens and time played on the injected clock, the counters,
// the attribution hand-shake with its time-out and first-view report, the event file the sandbox
// sinks write (bounded, without secrets), and the start-up, pause and focus bookkeeping of the game.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/game_manager.h"
#include "platform/app_settings.h"
#include "platform/attribution_sandbox.h"
#include "platform/settings_store.h"
#include "platform/vendor_sandbox.h"
#include "services/apps_flyer_manager.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

// Shares the base game fixture and adds short ways to ask what was sent and what reached the event
// file.
class AnalyticsTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Drops whatever the base set-up tracked, so the counts in a test start from zero.
    EventManager::ClearSent();
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (auto& e : EventManager::Sent()) out.push_back(e.name);
    return out;
  }
  // Counts since the last ClearSent; tests that never clear again read running totals.
  static int Count(const std::string& name) {
    auto n = Names();
    return static_cast<int>(std::count(n.begin(), n.end(), name));
  }
  // Whole seconds on the wall clock, as the attribution reports them.
  static std::string SecondsSince(const DateTime& t) {
    // Rounds to the nearest second, so a wait of 15.1 s reads "15" and the fraction added by the
    // last step doesn't matter.
    return std::to_string(std::lround(WallClock::Now().TotalSeconds() - t.TotalSeconds()));
  }
  // Reads the file afresh on each call. A line that is not valid JSON makes parse throw, so a
  // half-written line fails the test.
  std::vector<Json> EventLines() const {
    std::vector<Json> out;
    std::ifstream in(VendorSandbox::EventsPath());
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
  }
};

// Walks one player through ten focuses in order. The steps depend on each other: both counters
// carry over from the step before, so one can't be moved or dropped alone.
TEST_F(AnalyticsTest, CountedOpensPerDayAndSinceInstall) {
  using E = EventManager;
  // One focus: how far the clock moves first, the events it must send, and the day's and the
  // overall open counts afterwards.
  struct Step {
    const char* what;
    double advance;  // wall-clock seconds before the focus
    std::vector<std::string> sent;
    int today, all;
  };
  // A focus 300 s after the first is not counted, while the next, 900 s after that first open, is.
  // On a new day the daily count restarts at 1 and the overall one runs on, from 3 to 4.
  const Step steps[] = {
      {"first launch ever counts twice", 0, {"open_two_times_one_day"}, 2, 2},
      {"back after 5 minutes: the same open", 300, {}, 2, 2},
      {"a counted open the same day, within five days", 600, {"open_three_times_five_day"}, 3, 3},
      {"a later day: the first open sends nothing", 86400, {}, 1, 4},
      {"the second open of that day", 700, {"open_two_times_one_day"}, 2, 5},
      {"third", 700, {}, 3, 6},
      {"fourth", 700, {}, 4, 7},
      {"the fifth open of the day", 700, {"open_five_times_one_day"}, 5, 8},
      {"past seven days, once", 7 * 86400, {"open_after_seven_day"}, 1, 9},
      {"and not again", 86400, {}, 1, 10},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    WallClock::Advance(s.advance);
    // Cleared before each focus, so the comparison sees this step's events alone.
    EventManager::ClearSent();
    E::MarkLaunchEvent();
    EXPECT_EQ(Names(), s.sent);
    EXPECT_EQ(SettingsStore::GetInt(E::TodayOpenTimes), s.today);
    EXPECT_EQ(SettingsStore::GetInt(E::AllOpenTimes), s.all);
  }
}

// Books eight stretches of 1200 s and keeps the events of each, which shows at which total a
// milestone fires: more than 3600, 5400 and 7200 s.
TEST_F(AnalyticsTest, TimePlayedPerDayInTwentyMinuteStretches) {
  using E = EventManager;
  // Opens the day first, so the first pause has a start to measure from.
  E::MarkLaunchEvent();
  std::vector<std::vector<std::string>> sent;
  for (int i = 0; i < 8; ++i) {
    WallClock::Advance(1200);
    EventManager::ClearSent();
    E::ApplicationPause();
    sent.push_back(Names());
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(sent[0], V{});  // only stores 1200 s
  // Read after the whole loop, hence 8 x 1200 = 9600 s and not the first stretch.
  EXPECT_FLOAT_EQ(SettingsStore::GetFloat(E::TodayStayTime), 9600.f);
  EXPECT_EQ(sent[2], V{}) << "exactly 3600 s is not more than an hour";
  // The fourth pause brings 4800 s, the first total above 3600.
  EXPECT_EQ(sent[3], V{"stay_one_hour_one_day"});
  // The fifth brings 6000 s, past the 5400 s of an hour and a half.
  EXPECT_EQ(sent[4], V{"stay_one_half_hour_one_day"});
  EXPECT_EQ(sent[5], V{}) << "exactly 7200 s is not more than two hours";
  EXPECT_EQ(sent[6], V{"stay_two_hour_one_day"});
  // At 9600 s all three limits are passed, yet nothing is sent again the same day.
  EXPECT_EQ(sent[7], V{});
  // The next day starts from zero.
  WallClock::Advance(86400);
  // The new day's launch, not the pause, removes yesterday's time and its one-hour mark.
  E::MarkLaunchEvent();
  EXPECT_FALSE(SettingsStore::HasKey(E::TodayStayTime));
  EXPECT_FALSE(SettingsStore::HasKey(E::OneHourInDay));
}

// Reward ads report from the third on and props from the fifth on. The vectors hold running totals
// after each call, so a rise of one means that call sent an event.
TEST_F(AnalyticsTest, CountersSendFromTheirLimitOn) {
  std::vector<int> wish, checkout;
  for (int i = 1; i <= 4; ++i) {
    EventManager::GetRewardAd();
    wish.push_back(Count("fb_mobile_add_to_wishlist"));
  }
  for (int i = 1; i <= 6; ++i) {
    EventManager::UseProp();
    checkout.push_back(Count("fb_mobile_initiated_checkout"));
  }
  EXPECT_EQ(wish, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(checkout, (std::vector<int>{0, 0, 0, 0, 1, 2}));
  // Four ads were watched but the stored count stays at 2: once the limit is reached the counter
  // stops and each further ad just sends.
  EXPECT_EQ(SettingsStore::GetInt(EventManager::getRewardCountKey), 2);
}

// Checks both sides of the 15 s limit, at 14.9 s and 15.1 s, and that the time-out is final: it is
// stored, reported once, and a late answer doesn't replace it.
TEST_F(AnalyticsTest, AttributionTimesOutAfterFifteenSecondsOnce) {
  AttributionSandboxSettings s;
  // With no answer ever coming, the time-out is the one way the wait can end.
  s.answer = AttributionSandboxSettings::Answer::Never;
  Attribution::Install(std::make_unique<AttributionSandbox>(s));
  GlobalConfig::instance().Init();
  AppsFlyerManager& af = AppsFlyerManager::instance();
  af.Init();
  af.OnAppLaunch(true);
  af.OnAppLaunch(true);  // once per run
  harness->Step(14.9f);
  EXPECT_EQ(Count("appsflyer_track_status"), 0);
  harness->Step(0.2f);
  // Worked out from the manager's own start time right after the step, before anything can move
  // the clock on.
  const std::string waited = SecondsSince(af.startTime);
  EXPECT_EQ(af.afStatus, "timeout");
  EXPECT_EQ(SettingsStore::GetString(GameConfigKey::kAppsflyerStatus), "timeout");
  ASSERT_EQ(Count("appsflyer_track_status"), 1);
  ASSERT_EQ(Count("first_view_params"), 1);
  // The two counts above are asserted first, so this loop is known to meet both the status and the
  // first-view event.
  for (auto& e : EventManager::Sent()) {
    if (e.name == "appsflyer_track_status") {
      EXPECT_EQ(e.params.value("status", ""), "timeout");
    }
    if (e.name == "first_view_params") {
      // The first-view report carries the time-out in its combined status text.
      EXPECT_EQ(e.params.value("status", ""), "af=timeout ms=sh");
    }
    if (e.name == "appsflyer_track_params_time") {
      EXPECT_EQ(e.params.value("time_since_launch", ""), waited);
    }
  }
  // A late answer changes nothing; a later launch does not ask again and reports nothing more.
  af.onConversionDataSuccess(R"({"af_status":"Non-organic","media_source":"late"})");
  af.onConversionDataFail("late");
  EXPECT_EQ(af.afStatus, "timeout");
  EXPECT_EQ(Count("appsflyer_track_status"), 1);
  EXPECT_EQ(Count("first_view_params"), 1);
}

// Follows an answer from the sandbox into the stored settings and from there into the address of
// the next configuration request.
TEST_F(AnalyticsTest, ConversionDataIsStoredForTheConfigurationRequest) {
  AttributionSandboxSettings s;
  s.delaySeconds = 2;
  s.status = "Non-organic";
  s.mediaSource = "sandbox_media";
  Attribution::Install(std::make_unique<AttributionSandbox>(s));
  GlobalConfig::instance().Init();
  AppsFlyerManager& af = AppsFlyerManager::instance();
  af.Init();
  af.OnAppLaunch(true);
  // Just past the 2 s delay, so the answer has arrived well within the 15 s limit.
  harness->Step(2.1f);
  EXPECT_EQ(af.afStatus, "Non-organic");
  EXPECT_EQ(SettingsStore::GetString(GameConfigKey::kAppsflyerStatus), "Non-organic");
  EXPECT_EQ(SettingsStore::GetString(GameConfigKey::kAppsflyerMedia), "sandbox_media");
  auto time = std::find_if(EventManager::Sent().begin(), EventManager::Sent().end(),
                           [](const TrackedEvent& e) { return e.name == "appsflyer_track_time"; });
  // Must stop the test here: the next line reads through the iterator, which may not be done at
  // the end position.
  ASSERT_NE(time, EventManager::Sent().end());
  EXPECT_EQ(time->params.value("time_since_launch", ""), SecondsSince(af.startTime));
  // What the next launch's request carries.
  EXPECT_EQ(GlobalConfig::ConfigUrl(SettingsStore::GetString(GameConfigKey::kAppsflyerMedia),
                                    SettingsStore::GetString(GameConfigKey::kAppsflyerStatus)),
            "http://127.0.0.1:9/configs?media=sandbox_media&status=Non-organic");
  // Conversion data without a status is reported as an error and stores nothing.
  SettingsStore::DeleteKey(GameConfigKey::kAppsflyerStatus);
  // The status is emptied in memory as well as in the store, so the next call is judged without
  // the earlier answer.
  af.afStatus.clear();
  af.onConversionDataSuccess(R"({"media_source":"x"})");
  EXPECT_EQ(EventManager::Sent().back().name, "appsflyer_track_status");
  EXPECT_EQ(EventManager::Sent().back().params.value("status", ""), "error");
  EXPECT_FALSE(SettingsStore::HasKey(GameConfigKey::kAppsflyerStatus));
}

// Tracks events before and after the social sink is ready, compares the file line by line, then
// pushes it to its size bound to see it rotate.
TEST_F(AnalyticsTest, EventFileHoldsBothSinksWithoutSecretsAndRotates) {
  // The social sandbox needs 0.5 s to start, which leaves a gap in which an event can be tracked
  // without it.
  AppEvents::Install(std::make_unique<AppEventsSandbox>(0.5));
  // Tracked before the social sink starts, so it reaches the attribution sink alone and is not
  // sent to the other one later.
  EventManager::Track("before_social");
  AppEvents::Sdk().Init([] { AppEvents::Sdk().ActivateApp(); });
  // Passes the 0.5 s start-up, so the callback has written activate_app before the next events.
  harness->Step(0.6f);
  EventManager::Track("level_begin", std::map<std::string, std::string>{{"level", "3"}});
  EventManager::Track("inter_ad_show", Json{{"count", 2}, {"network", "SandboxNetwork"}});
  std::vector<Json> lines = EventLines();
  std::vector<std::string> seen;
  for (auto& l : lines) {
    // Stops before the fields are read, and prints the faulty line.
    ASSERT_TRUE(l.contains("time") && l.contains("params")) << l.dump();
    seen.push_back(l["sink"].get<std::string>() + ":" + l["name"].get<std::string>());
  }
  // From the moment both sinks run, each event gives two lines, attribution first. The index
  // checks below rely on this order.
  EXPECT_EQ(seen, (std::vector<std::string>{"attribution:before_social", "social:activate_app",
                                            "attribution:level_begin", "social:level_begin",
                                            "attribution:inter_ad_show", "social:inter_ad_show"}));
  EXPECT_EQ(lines[2]["params"]["level"], "3");
  EXPECT_EQ(lines[4]["params"]["count"], "2") << "the attribution SDK takes text";
  // The social sink keeps the number as a number.
  EXPECT_EQ(lines[5]["params"]["count"], 2);
  EXPECT_EQ(lines[0]["time"], "2026-12-23 10:00:00");

  // The keys and unit ids of the settings appear nowhere.
  std::ifstream in(VendorSandbox::EventsPath());
  // Searches the raw text and not the parsed fields, so a key is found wherever in a line it
  // stands.
  std::string all((std::istreambuf_iterator<char>(in)), {});
  for (const char* key : {"kAppsFlyerDevKey", "MaxSdkKey", "MaxRewardedAdUnitId", "MaxInterstitialAdUnitId",
                          "MaxBannerAdUnitId", "MaxMrecAdUnitId"})
    EXPECT_EQ(all.find(AppSettings::Get(key)), std::string::npos) << key;

  // Near the bound the file moves aside and a new one starts.
  std::filesystem::resize_file(VendorSandbox::EventsPath(), VendorSandbox::kEventsMaxBytes - 10);
  EventManager::Track("after_rotation");
  // The moved file has exactly the padded size: the new event did not fit in the 10 bytes left and
  // went whole into the new file.
  EXPECT_EQ(std::filesystem::file_size(VendorSandbox::EventsPath() + ".1"),
            VendorSandbox::kEventsMaxBytes - 10);
  lines = EventLines();
  // One line from each sink. The padding went away with the old file, so each line here parses.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "after_rotation");
}

// Drives the same bookkeeping through the real boot and engine events, where the other tests call
// the managers directly.
TEST_F(AnalyticsTest, StartUpPauseAndFocusOfTheGame) {
  // The social SDK answers at once here: its activation is the first line of the file.
  std::ofstream(dir.path() + "/sandbox.json")
      << R"({"social": {"init_seconds": 0}, "attribution": {"answer": "never"}})";
  // Boots after the sandbox settings are written, since the sinks take their start-up time and
  // answer from them.
  BootToHome();
  std::vector<Json> lines = EventLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["name"], "activate_app");
  GameManager* gm = GameManager::instance();
  // Focus counts an open; pause books the time played and reports where the player is.
  harness->engine().PushEvent({InputEvent::Type::FocusGained});
  // Pushed events wait in a queue; the frame is what delivers them to the game.
  harness->Frame();
  EXPECT_EQ(Count("open_two_times_one_day"), 1);
  WallClock::Advance(1200);
  harness->engine().PushEvent({InputEvent::Type::Pause});
  harness->Frame();
  // Allows a second of slack, as the frames around the pause take time of their own.
  EXPECT_NEAR(SettingsStore::GetFloat(EventManager::TodayStayTime), 1200.f, 1.f);
  // Asserted before the next line reads max_level, which belongs to this event.
  ASSERT_EQ(EventManager::Sent().back().name, "app_pause");
  EXPECT_EQ(EventManager::Sent().back().params.value("max_level", 0), 1);
  // The level-10 milestone once, when the highest level becomes 10.
  gm->maxLevelID = gm->currentLevelID = 9;
  // Finishing level 9 raises the highest level from 9 to 10 and sends the milestone.
  gm->FinishGame();
  gm->currentLevelID = 9;
  // The same level finished again leaves the highest at 10, so the count below stays at one.
  gm->FinishGame();
  EXPECT_EQ(Count("fb_mobile_add_to_cart"), 1);
}

}  // namespace
}  // namespace tw
