// Advertising on the sandbox: the pacing rules on the stepped wall clock, load retries on game time,
// the ad events and their counters, rewarded videos that pay once and never call a closed screen, the
// interstitial on leaving a level, the test ads on screen and the bot that watches them.
#include <algorithm>
#include <cmath>

#include "core/auto_player.h"
#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_manager.h"
#include "platform/ads_sandbox.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "progression/level_success.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

class AdsTest : public testing::GameTest {
 protected:
  explicit AdsTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    EventManager::ClearSent();
    sinkId = EventManager::AddSink(
        [this](const TrackedEvent& e) { times.emplace_back(e.name, harness->engine().time()); });
  }
  void TearDown() override {
    EventManager::RemoveSink(sinkId);
    MaxAdManager::SetMaxLevelSource(nullptr);
    GlobalConfig::instance().data.gameConfig = GameConfigModel{};
    GameTest::TearDown();
  }

  // A sandbox of our own, started with the SDK; loads answer at once unless a test says otherwise.
  AdsSandbox* Sandbox(AdsSandboxSettings s = {}) {
    auto sb = std::make_unique<AdsSandbox>(s);
    AdsSandbox* raw = sb.get();
    Ads::Install(std::move(sb));
    return raw;
  }
  void StartAds() {
    MaxAdManager::instance().Init();
    ASSERT_TRUE(harness->StepUntil([] { return MaxAdManager::instance().sdkInitialized(); }, 5.f));
  }
  std::vector<double> TimesOf(const std::string& name) const {
    std::vector<double> out;
    for (auto& [n, t] : times)
      if (n == name) out.push_back(t);
    return out;
  }

  int sinkId = 0;
  std::vector<std::pair<std::string, double>> times;
};

TEST_F(AdsTest, PacingRulesOnTheWallClock) {
  int32_t maxLevel = 1;
  MaxAdManager::SetMaxLevelSource([&] { return maxLevel; });
  GameConfigModel& cfg = GlobalConfig::instance().data.gameConfig;
  struct Step {
    const char* what;
    double advance;  // wall-clock seconds before the step
    int32_t level;
    bool interstitialShows;  // an interstitial is displayed at this step (writes "last_ad_time")
    bool removeAds, bannerOn;
    bool inter, banner, mrec;
  };
  const Step steps[] = {
      {"level 10 with the defaults", 0, 10, false, false, false, false, false, true},
      {"the medium rectangle starts at 8", 0, 7, false, false, false, false, false, false},
      {"first interstitial ever at 11", 0, 11, true, false, false, true, false, true},
      {"180 s later", 180, 11, false, false, false, false, false, true},
      {"181 s later", 1, 11, false, false, false, true, false, true},
      {"the banner when the configuration asks for it", 0, 11, false, false, true, true, true, true},
      {"but not below its level", 0, 10, false, false, true, false, false, true},
      {"a stored time in the future counts as 0 s", 0, 11, false, false, true, false, true, true},
      {"ad removal stops all three", 1000, 11, false, true, true, false, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    WallClock::Advance(s.advance);
    maxLevel = s.level;
    cfg.show_banner_ad = s.bannerOn;
    if (s.removeAds) GameUserData::instance().RemoveAds();
    if (std::string(s.what).find("future") != std::string::npos)
      SettingsStore::SetString(MaxAdManager::lastAdTimeKey, WallClock::Now().AddSeconds(3600).ToString());
    EXPECT_EQ(MaxAdManager::ShouldShowInterstitialAd(), s.inter);
    EXPECT_EQ(MaxAdManager::ShouldShowBannerAd(), s.banner);
    EXPECT_EQ(MaxAdManager::ShouldShowMrecAd(), s.mrec);
    if (s.interstitialShows) QORVCommonUtil::NoteCurrentDatetime(MaxAdManager::lastAdTimeKey);
  }
}

TEST_F(AdsTest, LoadRetriesDoubleUpToSixtyFourSecondsAndResetOnSuccess) {
  AdsSandboxSettings s;
  s.loadSeconds = 0;
  s.failFirstLoads = 7;
  AdsSandbox* ads = Sandbox(s);
  MaxInterstitialAd::instance().Start();  // the rewarded controller stays off: one unit, one timeline
  harness->Step(2.f + 4 + 8 + 16 + 32 + 64 + 64 + 1);
  std::vector<double> fails = TimesOf("inter_ad_load_fail"), loads = TimesOf("inter_ad_load");
  ASSERT_EQ(fails.size(), 7u);
  ASSERT_EQ(loads.size(), 8u);
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_NEAR(loads[i + 1] - fails[i], expected[i], 1.5 / 60) << "after failure " << i + 1;
  EXPECT_EQ(Count("inter_ad_load_success"), 1);
  EXPECT_EQ(MaxInterstitialAd::instance().retryAttempt, 0);
  EXPECT_EQ(Last("inter_ad_load_fail")->params.value("code", 0), 204);

  // After the success the next failure waits 2 s again.
  ads->settings().fill = 0;
  MaxInterstitialAd::instance().ShowAd();
  harness->Frame();
  ASSERT_NE(ads->FullScreenAd(), nullptr);
  ASSERT_TRUE(harness->TapNode(ads->CloseButton()));
  harness->Step(3.f);
  fails = TimesOf("inter_ad_load_fail");
  loads = TimesOf("inter_ad_load");
  ASSERT_GE(fails.size(), 8u);
  ASSERT_GE(loads.size(), 10u);
  EXPECT_NEAR(loads[9] - fails[7], 2.0, 1.5 / 60);
}

TEST_F(AdsTest, AdEventsCarryNetworkCountAndCode) {
  AdsSandboxSettings s;
  s.loadSeconds = 0;
  s.bannerRefreshSeconds = 30;
  AdsSandbox* ads = Sandbox(s);
  GlobalConfig::instance().data.gameConfig.show_banner_ad = true;
  StartAds();
  harness->Step(0.1f);
  ASSERT_TRUE(MaxBannerAd::instance().started());
  EXPECT_FALSE(MaxMrecAd::instance().started()) << "no result variant carries one";
  // The first banner load reports count 1 and the network, the next refresh 2.
  const TrackedEvent* banner = Last("banner_ad_show");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->params.value("count", 0), 1);
  EXPECT_EQ(banner->params.value("network", ""), "SandboxNetwork");
  EXPECT_FALSE(banner->params.contains("code"));
  EXPECT_EQ(Count("banner_ad_load_success"), 1);
  MaxBannerAd::instance().ShowAd();
  harness->Step(31.f);
  EXPECT_EQ(Last("banner_ad_show")->params.value("count", 0), 2);
  MaxBannerAd::instance().HiddenAd();
  harness->Step(31.f);
  EXPECT_EQ(Count("banner_ad_show"), 2) << "a hidden banner does not refresh";

  // Interstitial shows count on their own counter; a failed show names its code and loads again.
  for (int expected = 1; expected <= 2; ++expected) {
    ASSERT_TRUE(MaxInterstitialAd::instance().IsReady());
    MaxInterstitialAd::instance().ShowAd();
    harness->Frame();
    EXPECT_EQ(Last("inter_ad_show")->params.value("count", 0), expected);
    ASSERT_TRUE(harness->TapNode(ads->CloseButton()));
    harness->Step(0.1f);
    EXPECT_EQ(Count("inter_ad_load_close"), expected);
  }
  ads->settings().showFails = true;
  MaxInterstitialAd::instance().ShowAd();
  harness->Step(0.1f);
  const TrackedEvent* fail = Last("inter_ad_show_fail");
  ASSERT_NE(fail, nullptr);
  EXPECT_EQ(fail->params.value("code", 0), -23);
  EXPECT_EQ(fail->params.value("network", "?"), "") << "the failed ad is gone";
  EXPECT_TRUE(MaxInterstitialAd::instance().IsReady()) << "loaded again at once";
  // A show without a loaded ad does nothing and leaves the interval alone.
  ads->settings().showFails = false;
  ads->settings().fill = 0;
  MaxInterstitialAd::instance().ShowAd();
  harness->Step(0.1f);
  ASSERT_NE(ads->FullScreenAd(), nullptr);
  ASSERT_TRUE(harness->TapNode(ads->CloseButton()));
  harness->Step(0.1f);
  EXPECT_FALSE(MaxInterstitialAd::instance().IsReady());
  SettingsStore::DeleteKey(MaxAdManager::lastAdTimeKey);
  int shows = Count("inter_ad_show");
  MaxInterstitialAd::instance().ShowAd();
  harness->Step(0.1f);
  EXPECT_EQ(Count("inter_ad_show"), shows);
  EXPECT_EQ(ads->FullScreenAd(), nullptr);
  EXPECT_FALSE(SettingsStore::HasKey(MaxAdManager::lastAdTimeKey));
}

TEST_F(AdsTest, RewardedVideoPaysOnceAndNeverCallsAClosedScreen) {
  AdsSandboxSettings s;
  s.loadSeconds = 0;
  s.rewardedSeconds = 3;
  AdsSandbox* ads = Sandbox(s);
  StartAds();
  harness->Step(0.1f);
  MaxRewardedAd& video = MaxRewardedAd::instance();
  const std::string unit = GameConfigKey::MaxRewardedAdUnitId();
  int paid = 0, closed = 0;
  auto pay = [&] { ++paid; };
  auto close = [&] { ++closed; };
  auto watchToTheEnd = [&] {
    harness->Step(3.1f);
    ASSERT_NE(ads->CloseButton(), nullptr);
    ASSERT_TRUE(harness->TapNode(ads->CloseButton()));
    harness->Step(0.1f);
  };

  // Watched to the end: one payment, "ad_rewarded" with the reward's name; a second notice pays nothing.
  ASSERT_TRUE(video.IsReady());
  ASSERT_TRUE(video.ShowAd(pay, RewardedAdReward::LevelFailContinue, nullptr, close));
  harness->Step(1.5f);
  EXPECT_EQ(paid, 0) << "nothing before the countdown ends";
  EXPECT_NEAR(ads->SecondsLeft(), 1.5f, 0.05f);
  ads->OnNotice.Raise({AdNotice::Kind::Rewarded, AdFormat::Rewarded, unit});
  EXPECT_EQ(paid, 1) << "the SDK's notice pays";
  watchToTheEnd();
  EXPECT_EQ(paid, 1) << "the countdown's own notice came second and paid nothing";
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Count("ad_rewarded"), 1);
  EXPECT_EQ(Last("ad_rewarded")->params.value("reward", ""), "LevelFailContinue");
  EXPECT_EQ(Last("ad_rewarded")->params.value("count", 0), 1);
  EXPECT_TRUE(SettingsStore::HasKey(MaxAdManager::lastAdTimeKey))
      << "a reward restarts the interstitial interval";

  // Closed early: nothing paid, and a late notice after the close pays nothing either.
  harness->Step(0.1f);
  ASSERT_TRUE(video.ShowAd(pay, RewardedAdReward::LevelReward, nullptr, close));
  harness->Step(1.f);
  ASSERT_TRUE(harness->TapNode(ads->CloseButton()));
  harness->Step(0.1f);
  ads->OnNotice.Raise({AdNotice::Kind::Rewarded, AdFormat::Rewarded, unit});
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(Count("ad_rewarded"), 1);

  // The asking screen closed while the video played: neither callback runs.
  Node* screen = harness->scene().CreateCanvas("AskingScreen", 5);
  ASSERT_TRUE(video.ShowAd(pay, RewardedAdReward::LevelSuccess, screen, close));
  screen->DestroyImmediate();
  watchToTheEnd();
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(Count("ad_rewarded"), 2) << "the SDK did grant it";

  // Ad removal does not stop rewarded videos; with none loaded nothing is called and the game is told.
  GameUserData::instance().RemoveAds();
  ASSERT_TRUE(video.ShowAd(pay, RewardedAdReward::FreeCoins, nullptr, close));
  watchToTheEnd();
  EXPECT_EQ(paid, 2);
  int notReady = 0;
  Subscription told = MaxRewardedAd::OnNotReady.Add([&] { ++notReady; });
  ads->settings().fill = 0;
  ASSERT_TRUE(video.ShowAd(pay, RewardedAdReward::FreeCoins, nullptr, close));  // the one loaded before
  watchToTheEnd();
  EXPECT_FALSE(video.IsReady());
  EXPECT_FALSE(video.ShowAd(pay, RewardedAdReward::FreeCoins, nullptr, close));
  harness->Step(4.f);
  EXPECT_EQ(notReady, 1);
  EXPECT_EQ(paid, 3);
  EXPECT_EQ(closed, 4);
}

TEST_F(AdsTest, LeavingALevelShowsTheInterstitialByTheRules) {
  BootToHome();
  GameManager* gm = GameManager::instance();
  AdsSandbox* ads = AdsSandbox::Current();
  ASSERT_NE(ads, nullptr);
  ASSERT_TRUE(harness->StepUntil([] { return MaxInterstitialAd::instance().IsReady(); }, 5.f));
  gm->maxLevelID = 10;
  StartLevel(3);
  gm->LeaveLevel(LeaveTo::Restart);
  harness->Frame();
  EXPECT_EQ(ads->FullScreenAd(), nullptr) << "not below level 11";
  gm->maxLevelID = 11;
  gm->LeaveLevel(LeaveTo::Home);
  harness->Frame();
  ASSERT_NE(ads->FullScreenAd(), nullptr);
  EXPECT_EQ(Count("inter_ad_show"), 1);
  // The bot waits out the countdown, then closes it like a player.
  AutoPlayer* bot = AutoPlayer::instance();
  bot->tapInterval = 60.f;  // one tap in this test: the close
  harness->Step(static_cast<float>(ads->settings().interstitialSeconds) - 0.5f);
  EXPECT_NE(ads->FullScreenAd(), nullptr);
  harness->Step(1.f);
  EXPECT_EQ(ads->FullScreenAd(), nullptr);
  EXPECT_EQ(Count("inter_ad_load_close"), 1);
  bot->node()->Destroy();
  harness->Frame();
  // Within the interval the next exit shows nothing.
  harness->StepUntil([] { return MaxInterstitialAd::instance().IsReady(); }, 5.f);
  StartLevel(3);
  gm->LeaveLevel(LeaveTo::Home);
  harness->Frame();
  EXPECT_EQ(ads->FullScreenAd(), nullptr);
  EXPECT_EQ(Count("inter_ad_show"), 1);
}

// The bot at a lost level: with a video it revives through the test ad and plays on; without one the
// offer only says "Loading ads" and the bot restarts, so no button is left dead.
class AdsBotTest : public AdsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdsBotTest, RevivesThroughATestAdOrGoesOnWithoutOne) {
  const bool fill = GetParam();
  UseSmallLevels(
      R"([{"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
    {"ID":2,"MapID":1,"LevelID":2,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15}])");
  SettingsStore::SetInt("Help-", 5);
  AdsSandboxSettings s;
  s.fill = fill ? 1 : 0;
  s.rewardedSeconds = 3;
  AdsSandbox* ads = Sandbox(s);
  BootToHome();
  if (fill) {
    ASSERT_TRUE(harness->StepUntil([] { return MaxRewardedAd::instance().IsReady(); }, 5.f));
  }
  StartLevel(2);
  Node* level = GameManager::instance()->gameUI.get();
  // Seven kinds in a tray of seven: lost.
  TapSevenKinds();
  harness->Step(1.f);
  ASSERT_FALSE(BaseGamePlay::Find()->isPlaying);
  EventManager::ClearSent();
  AutoPlayer* bot = AutoPlayer::instance();
  bot->tapInterval = 0.5f;
  if (fill) {
    ASSERT_TRUE(harness->StepUntil([&] { return ads->FullScreenAd() != nullptr; }, 3.f));
    harness->Step(2.5f);
    EXPECT_NE(ads->FullScreenAd(), nullptr) << "the bot waits for the countdown";
    ASSERT_TRUE(harness->StepUntil([&] { return ads->FullScreenAd() == nullptr; }, 2.f));
    ASSERT_NE(Last("ad_rewarded"), nullptr);
    EXPECT_EQ(Last("ad_rewarded")->params.value("reward", ""), "LevelFailContinue");
    EXPECT_EQ(GameManager::instance()->gameUI.get(), level) << "revived, not restarted";
    EXPECT_TRUE(harness->StepUntil([] { return BaseGamePlay::Find()->isPlaying; }, 2.f));
  } else {
    ASSERT_TRUE(harness->StepUntil([] { return Count("level_fail_continue") == 1; }, 3.f));
    ToastManager* toasts = PopUpManager::instance()->toastManager();
    ASSERT_TRUE(toasts && !toasts->toasts.empty());
    EXPECT_EQ(toasts->toasts.back()->Find("Text")->text->value, "Loading ads");
    ASSERT_TRUE(harness->StepUntil([] { return Count("level_fail_restart") == 1; }, 3.f));
    EXPECT_EQ(Count("rewarded_ad_show"), 0);
    EXPECT_NE(GameManager::instance()->gameUI.get(), level);
  }
}

INSTANTIATE_TEST_SUITE_P(Fill, AdsBotTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "VideosFill" : "VideosNeverFill"; });

class AdsLookTest : public AdsTest {
 protected:
  AdsLookTest() : AdsTest(true) {}
};

TEST_F(AdsLookTest, BannerUnderTheLevelAndARewardedTestAdOverEverything) {
  BootToHome();
  GameManager* gm = GameManager::instance();
  AdsSandbox* ads = AdsSandbox::Current();
  ASSERT_NE(ads, nullptr);
  SettingsStore::SetInt("Max-Map", 2);  // no new-map notice over the level
  GlobalConfig::instance().data.gameConfig.show_banner_ad = true;
  MaxBannerAd::instance().Start();  // the configuration at the SDK's start had none
  gm->maxLevelID = 11;
  ASSERT_TRUE(harness->StepUntil([] { return MaxRewardedAd::instance().IsReady(); }, 5.f));
  StartLevel(11);
  const std::string banner = GameConfigKey::MaxBannerAdUnitId();
  ASSERT_TRUE(harness->StepUntil([&] { return ads->ShownView(banner) != nullptr; }, 5.f));
  Node* strip = ads->ShownView(banner);
  Vec2 c[4];
  strip->WorldCorners(c);
  EXPECT_NEAR(c[0].y, 0.f, 0.5f) << "at the bottom of the safe area";
  EXPECT_NEAR(c[3].x - c[0].x, 720.f, 0.5f);
  // The level screen laid out for a banner leaves it the room.
  Node* level = gm->gameUI.get();
  Vec2 l[4];
  level->WorldCorners(l);
  EXPECT_GE(l[0].y + 0.5f, c[1].y);
  Shot("banner_under_level.png");

  ASSERT_TRUE(MaxRewardedAd::instance().ShowAd([] {}, RewardedAdReward::FreeCoins, nullptr));
  harness->Step(4.f);
  ASSERT_NE(ads->FullScreenAd(), nullptr);
  // Everything under the test ad is out of reach.
  for (Vec2 p : {Vec2{360, 640}, Vec2{20, 20}, Vec2{700, 1260}}) {
    Node* hit = harness->scene().HitTest(harness->engine().input().ScreenToWorld(p));
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit->Path().find("TestAdLayer/"), std::string::npos) << hit->Path();
  }
  EXPECT_EQ(ads->FullScreenAd()->FindDeep("Seconds")->text->value, "6");
  Shot("rewarded_test_ad.png");
  gm->PauseBackHome();
  harness->Step(0.1f);
  EXPECT_EQ(ads->ShownView(banner), nullptr) << "the banner goes with the level screen";
}

TEST_F(AdsLookTest, MediumRectangleUnderTheWinScreenThatCarriesIt) {
  BootToHome();
  GameManager* gm = GameManager::instance();
  AdsSandbox* ads = AdsSandbox::Current();
  ASSERT_NE(ads, nullptr);
  SettingsStore::SetInt("Max-Map", 2);
  GlobalConfig::instance().data.gameConfig.level_success_type = 1;
  MaxMrecAd::instance().Start();  // the configuration at the SDK's start had no variant with it
  gm->maxLevelID = 11;
  harness->Step(1.1f);
  StartLevel(11);
  BaseGamePlay::Find()->OnGameOver(true);
  harness->Step(0.6f);
  PopUpManager* pm = PopUpManager::instance();
  Node* win = pm->FindOpen(PopUpManager::PopUpNameOf<LevelSuccess>());
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(PopUpManager::PopUpNameOf<LevelSuccess>(), "LevelSuccess2");
  Node* box = ads->ShownView(GameConfigKey::MaxMrecAdUnitId());
  ASSERT_NE(box, nullptr);
  Vec2 b[4], w[4];
  box->WorldCorners(b);
  win->WorldCorners(w);
  EXPECT_LE(b[1].y, w[0].y) << "below the card, not over it";
  EXPECT_NEAR((b[0].x + b[3].x) / 2, 360.f, 0.5f);
  Shot("mrec_under_win_screen.png");
  CloseLevelSuccess();
  harness->Step(0.5f);
  EXPECT_EQ(ads->ShownView(GameConfigKey::MaxMrecAdUnitId()), nullptr);
}

}  // namespace
}  // namespace tw
