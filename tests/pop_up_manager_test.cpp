// Pop-up manager: the cover, closing by name, the hold-back list, result variants, toasts, the wait
// indicator, alerts and screens whose template is missing.
#include "shell/ui/pop_up_manager.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/game_manager.h"
#include "platform/ads_sandbox.h"
#include "player/game_user_data.h"
#include "progression/level_failed.h"
#include "progression/level_success.h"
#include "progression/map_ui.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/home/piggy_bank.h"
#include "shell/home/settings_ui.h"
#include "shell/home/shop.h"
#include "shell/ui/alert.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/loading.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// Screens other people build: stand-in cards and fades made from JSON here.
const std::set<std::string> kStandIns{"PiggyBank",      "LevelSuccess",  "LevelSuccess2",
                                      "LevelSuccess3",  "LevelFailed",   "LevelFailed2",
                                      "ActivityNotice", "DailyRewardUI", "TangramUnlock"};

Json StandIn() {
  return Json::parse(R"({ "rect": { "size": [500, 400] },
    "picture": { "sprite": "shape/round_rect_large", "type": "sliced", "color": "@panel" } })");
}

class PopUpTest : public testing::GameTest {
 protected:
  explicit PopUpTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    BootToHome();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    // The hook goes in after BootToHome, so made holds the views the test itself asks for and not
    // those built during the boot.
    pm->instantiate = [this](const std::string& view, Node* parent) -> Node* {
      made.push_back(view);
      // Names in kStandIns get the plain panel under their own name, so FindOpen and the close
      // calls still match them. Other names, such as Alert or FreeProps, load their real template.
      if (kStandIns.count(view)) return Templates::InstantiateJson(StandIn(), view, parent, nullptr);
      return Templates::Instantiate(view, parent);
    };
  }
  void TearDown() override {
    // The configuration is a shared singleton that the result screen test writes to. Without this
    // reset its type values would carry over into the next test.
    GlobalConfig::instance().data.gameConfig = GameConfigModel{};
    GameTest::TearDown();
  }

  Node* cover() const { return pm->cover.get(); }
  // A cover counts as down when it is missing, hidden itself or under a hidden parent. CoverAlpha
  // has no null check, so it needs a cover to exist.
  bool CoverUp() const { return cover() && cover()->activeInHierarchy(); }
  float CoverAlpha() const { return cover()->picture->color.a; }
  // The cover is drawn directly beneath this node.
  bool CoverBeneath(const Node* card) const {
    // Siblings draw in index order, so the cover must sit exactly one place before the card: for a
    // card at index 5 it must be at 4. A node in between would be dimmed or left bright wrongly,
    // and this check would catch it.
    return card && cover()->parent() == card->parent() && cover()->siblingIndex() + 1 == card->siblingIndex();
  }
  std::vector<std::string> OpenNames() const {
    std::vector<std::string> out;
    // An entry whose node is gone tests false and is skipped; the rest keep the list's order,
    // oldest first.
    for (auto& r : pm->currentPopList())
      if (r) out.push_back(r->name);
    return out;
  }
  PopUpManager* pm = nullptr;
  std::vector<std::string> made;
};

TEST_F(PopUpTest, CardsSlideInOverOneCoverThatFollowsTheNewestCard) {
  Alert* first = ShowAlert("first");
  ASSERT_NE(first, nullptr);
  Node* a = first->node();
  Vec2 rest{0, 0};
  // It starts fully above the screen and slides down to where its template put it.
  EXPECT_GE(a->position.y - a->RectSize().y * 0.5f, harness->scene().screenSize().y * 0.5f);
  harness->Step(0.2f);
  EXPECT_TRUE(CoverUp());
  EXPECT_NEAR(CoverAlpha(), pm->coverOriginAlpha, 1e-4);
  EXPECT_GT(a->position.y, rest.y + 1.f) << "still sliding after 0.2 s of 0.35 s";
  // This brings the slide to 0.4 s, past its 0.35 s, so the card must now be at rest.
  harness->Step(0.2f);
  EXPECT_NEAR(a->position.y, rest.y, 1e-3);
  EXPECT_TRUE(CoverBeneath(a));

  Node* b = ShowAlert2("second", "title")->node();
  harness->Step(0.4f);
  EXPECT_TRUE(CoverBeneath(b));
  // With the second card open the order is first card, cover, second card: the older card is
  // dimmed as well.
  EXPECT_LT(a->siblingIndex(), cover()->siblingIndex());

  // Closing one of two: the cover stays at full strength beneath the other.
  CloseAlert2();
  EXPECT_TRUE(CoverBeneath(a));
  harness->Step(0.1f);
  EXPECT_TRUE(NodeRef(b)) << "slides out for 0.15 s before it goes";
  harness->Step(0.1f);
  EXPECT_FALSE(harness->Find("StartScreen/PopCanvas/Alert2"));
  EXPECT_TRUE(CoverUp());
  EXPECT_NEAR(CoverAlpha(), pm->coverOriginAlpha, 1e-4);

  // Closing the only one fades the cover out over 0.15 s, then hides it.
  CloseAlert();
  harness->Step(0.05f);
  EXPECT_TRUE(CoverUp());
  EXPECT_LT(CoverAlpha(), pm->coverOriginAlpha);
  harness->Step(0.15f);
  EXPECT_FALSE(CoverUp());
  EXPECT_TRUE(pm->currentPopList().empty());
  // Cards are tracked in a second list besides the general one, and both must be empty after the
  // last close.
  EXPECT_TRUE(pm->currentCardPopList().empty());

  // A card that opens while the cover is fading out keeps it.
  ShowAlert("again");
  harness->Step(0.4f);
  CloseAlert();
  // The new card arrives 0.05 s into the 0.15 s fade-out. The 0.3 s step after it runs past the
  // moment that fade would have ended, so a fade left running would have hidden the cover by then.
  harness->Step(0.05f);
  ShowAlert("and again");
  harness->Step(0.3f);
  EXPECT_TRUE(CoverUp());
  EXPECT_NEAR(CoverAlpha(), pm->coverOriginAlpha, 1e-4);
}

TEST_F(PopUpTest, CardsStartAndLeaveOffScreenAtEveryScale) {
  // The first two sizes share one shape at different scales, and the third is taller, so a start
  // offset worked out in unscaled units would fail on at least one of them.
  for (Vec2 screen : {Vec2{720, 1280}, Vec2{360, 640}, Vec2{1080, 2340}}) {
    SCOPED_TRACE(screen.y);
    harness->scene().SetScreenSize(screen);
    Node* a = ShowAlert("moving")->node();
    Vec2 c[4];
    a->WorldCorners(c);
    EXPECT_GE(c[0].y, screen.y) << "its lower edge starts above the top of the screen";
    harness->Step(0.4f);
    CloseAlert();
    // Stops one frame short of the 0.15 s exit, while the node still exists and its corners can be
    // read. The 2 pixel tolerance below allows for the motion left in that last frame.
    harness->Step(0.15f - 1.f / 60.f);
    a->WorldCorners(c);
    EXPECT_GE(c[0].y, screen.y - 2.f) << "and leaves the same way";
    // Lets the card finish leaving before the next screen size is set.
    harness->Step(0.1f);
  }
}

TEST_F(PopUpTest, ShopHandsOverToFreePropsWithoutTheCoverBlinking) {
  ShowIAPShop();
  harness->Step(0.4f);
  // The shop goes without taking the cover down, and the offer opens in the same frame and takes
  // it over.
  CloseShopNoCover();
  ShowFreeProps(2);
  Node* offer = pm->FindOpen("FreeProps");
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->GetBehaviour<FreeProps>()->tipCount, 1) << "one tip on offer";
  float lowest = 1.f;
  // Thirty frames are half a second, longer than both the slide and the cover's fade. Each frame
  // is sampled because a dip of a single frame would not show in a check at the end.
  for (int i = 0; i < 30; ++i) {
    harness->Frame();
    ASSERT_TRUE(CoverUp());
    lowest = std::min(lowest, CoverAlpha());
  }
  EXPECT_NEAR(lowest, pm->coverOriginAlpha, 1e-4);
  EXPECT_EQ(OpenNames(), std::vector<std::string>{"FreeProps"});
  EXPECT_TRUE(CoverBeneath(pm->FindOpen("FreeProps")));

  // A hand-over to nothing (here a screen that cannot be made) does not leave the screen dimmed and dead.
  pm->CloseCardNoCover("FreeProps", true);
  // The type now points to a template that does not exist, so the next show creates no card to
  // take over the cover left up by the close.
  PopUpManager::UseTemplate<FreeProps>("NoSuchFreeProps");
  ShowFreeProps(1);
  harness->Step(0.3f);
  EXPECT_FALSE(CoverUp());
}

TEST_F(PopUpTest, CloseActsOnTheOldestInstanceOfThatName) {
  ShowAlert("older");
  ShowAlert("newer");
  pm->ShowFade("PiggyBank");
  // Taken while this is the one PiggyBank open, so the pointer surely means the older of the two.
  Node* olderPiggy = pm->FindOpen("PiggyBank");
  pm->ShowFade("PiggyBank");
  harness->Step(0.4f);

  CloseAlert();
  ASSERT_EQ(OpenNames(), (std::vector<std::string>{"Alert", "PiggyBank", "PiggyBank"}));
  Alert* left = pm->FindOpen("Alert")->GetBehaviour<Alert>();
  EXPECT_EQ(left->alertText->text->value, "newer");

  ClosePiggyBank();
  ClosePiggyBank();  // the same request again while it fades: still the older one only
  harness->Step(0.1f);
  EXPECT_EQ(pm->FindOpen("PiggyBank"), olderPiggy) << "a fading pop-up stays listed for its 0.2 s";
  EXPECT_LT(olderPiggy->opacity, 1.f);
  // The fade is now 0.25 s old, past its 0.2 s. Had the second request picked the next instance,
  // no PiggyBank would be left in the list.
  harness->Step(0.15f);
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{"Alert", "PiggyBank"}));
  EXPECT_NE(pm->FindOpen("PiggyBank"), nullptr);
  // Full opacity shows that the remaining pop-up was not faded by either request.
  EXPECT_NEAR(pm->FindOpen("PiggyBank")->opacity, 1.f, 1e-4);

  // Closing what is not open does nothing.
  CloseAlert3();
  CloseMap();
  harness->Step(0.3f);
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{"Alert", "PiggyBank"}));
}

TEST_F(PopUpTest, HeldBackPopUpsAppearOneAtATime) {
  Node* daily = pm->ShowFade("DailyRewardUI");
  Node* notice = pm->ShowCard("ActivityNotice");
  Node* settingsLike = ShowAlert("not held back")->node();
  // A held-back pop-up is still created and returned by the show call; it just stays inactive
  // until its turn.
  ASSERT_TRUE(daily && notice);
  EXPECT_TRUE(daily->activeSelf());
  EXPECT_FALSE(notice->activeSelf()) << "waits behind the one on screen";
  EXPECT_TRUE(settingsLike->activeSelf());
  // The alert is not counted here: the hold-back list has the two held-back names alone, with the
  // one on screen at its front.
  ASSERT_EQ(pm->structs().size(), 2u);

  pm->CloseFade("DailyRewardUI");
  harness->Step(0.1f);
  EXPECT_FALSE(notice->activeSelf());
  harness->Step(0.15f);
  EXPECT_TRUE(notice->activeSelf());
  ASSERT_EQ(pm->structs().size(), 1u);
  EXPECT_EQ(pm->structs().front().popView.get(), notice);

  // Any later close replays the show of the one on screen.
  CloseAlert();
  // At 0.2 s after the close the replayed slide is still under way; at 0.5 s, after the next step,
  // it is over.
  harness->Step(0.2f);
  EXPECT_GT(notice->position.y, 1.f) << "sliding in again";
  harness->Step(0.3f);
  EXPECT_NEAR(notice->position.y, 0.f, 1e-3);

  // A queued duplicate of the one that closes is dropped for good: nothing hidden keeps the cover up.
  pm->ShowCard("ActivityNotice");
  ASSERT_EQ(pm->structs().size(), 2u);
  // One close takes out both the card on screen and its queued twin, though two entries were
  // listed.
  pm->CloseCard("ActivityNotice");
  harness->Step(0.4f);
  EXPECT_TRUE(pm->structs().empty());
  EXPECT_TRUE(pm->currentPopList().empty());
  EXPECT_FALSE(CoverUp());
}

TEST_F(PopUpTest, ResultScreensFollowTheConfigurationAtEachCall) {
  // A reference to the live configuration, so each write below is seen by the next show or close
  // call.
  auto& cfg = GlobalConfig::instance().data.gameConfig;
  // A filled medium rectangle on screen before each close shows whether the close hid it.
  AdsSandbox* ads = dynamic_cast<AdsSandbox*>(&Ads::Sdk());
  ASSERT_NE(ads, nullptr);
  // With no load time the ad can be shown as soon as the test asks for it.
  ads->settings().loadSeconds = 0;
  MaxMrecAd::instance().Start();
  const std::string unit = GameConfigKey::MaxMrecAdUnitId();
  // The rows run in order and build on each other. A type of 0 keeps the variant last chosen:
  // after 1 has opened LevelSuccess2, 0 opens it again. Success and failure keep separate choices,
  // so the first failure row still opens LevelFailed after LevelSuccess3.
  struct Step {
    bool success;
    int type;
    const char* opens;
    // Of the types tried, 1 hides the ad. The third row shows that the variant on screen does not
    // matter: LevelSuccess2 is open, but the type is 0 again and the ad stays.
    bool hidesMrec;  // the configuration in force at the close decides
  } steps[] = {
      {true, 0, "LevelSuccess", false},  {true, 1, "LevelSuccess2", true},
      {true, 0, "LevelSuccess2", false},  // the chosen variant stays until the app restarts
      {true, 2, "LevelSuccess3", false}, {true, 0, "LevelSuccess3", false},
      {false, 0, "LevelFailed", false},  {false, 1, "LevelFailed2", true},
      {false, 0, "LevelFailed2", false},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.opens);
    made.clear();
    (s.success ? cfg.level_success_type : cfg.level_fail_type) = s.type;
    s.success ? ShowLevelSuccess() : ShowLevelFailed();
    EXPECT_EQ(made, std::vector<std::string>{s.opens});
    harness->Step(0.4f);
    MaxMrecAd::instance().ShowAd();
    ASSERT_NE(ads->ShownView(unit), nullptr);
    s.success ? CloseLevelSuccess() : CloseLevelFailed();
    harness->Step(0.2f);
    EXPECT_TRUE(pm->currentPopList().empty()) << "the close finds the variant that was shown";
    EXPECT_EQ(ads->ShownView(unit) == nullptr, s.hidesMrec);
    // Takes down an ad the close left up, so the next row starts with none on screen.
    MaxMrecAd::instance().HiddenAd();
  }
}

TEST_F(PopUpTest, ToastsStackUpwardAndLiveTwoPointThreeSeconds) {
  ToastManager* tm = pm->toastManager();
  ASSERT_NE(tm, nullptr);
  GameManager::instance()->ShowToast("one");
  // A frame between toasts gives them different ages, which the timing further down counts on.
  harness->Frame();
  pm->ShowToast("two");
  harness->Frame();
  pm->ShowToast("three");
  Node* newest = tm->toasts.back().get();
  EXPECT_NEAR(newest->position.y, -110.f, 1e-3) << "rises from 110 below its place";
  EXPECT_EQ(newest->Find("Text")->text->value, "three");
  harness->Step(0.4f);
  ASSERT_EQ(tm->toasts.size(), 3u);
  // Each new toast lifts the older ones by 110, so the oldest of three rests at 2 * 110 = 220 and
  // the newest at 0.
  float want[] = {220.f, 110.f, 0.f};
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(tm->toasts[i]->position.y, want[i], 1e-3) << i;
  EXPECT_FALSE(newest->picture->raycastTarget) << "a toast must not swallow taps";

  // The first was made two frames before the last; 2.3 s after it was made it is gone.
  NodeRef first = tm->toasts.front();
  // Brings the first toast to an age of 2.25 s: 2 frames, 0.4 s and this step. It is almost faded
  // out but still exists; the next 0.1 s takes it past 2.3 s.
  harness->Step(2.3f - 0.4f - 2.f / 60.f - 0.05f);
  EXPECT_TRUE(first);
  EXPECT_LT(first->opacity, 0.1f);
  harness->Step(0.1f);
  EXPECT_FALSE(first);
  // The last toast is now about 2.42 s old, so every reference must be dead. The list itself may
  // still hold the dead entries.
  harness->Step(0.1f);
  for (auto& t : tm->toasts) EXPECT_FALSE(t);
}

TEST_F(PopUpTest, MissingTemplatesFailSoftWithOneErrorLine) {
  pm->instantiate = nullptr;  // the game's own path to data/ui
  testing::LogCapture log;
  // A reference to the growing list, so the later size checks see new lines.
  const auto& errors = log.errors;
  PopUpManager::UseTemplate<Settings>("NoSuchSettingsScreen");
  ShowSettings();
  PopUpManager::UseTemplate<MapUI>("NoSuchMapScreen");
  ShowMap();
  harness->Step(0.5f);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("NoSuchSettingsScreen"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("NoSuchMapScreen"), std::string::npos) << errors[1];
  EXPECT_TRUE(pm->currentPopList().empty());
  EXPECT_TRUE(pm->currentCardPopList().empty());
  EXPECT_FALSE(CoverUp());
  CloseSettings();
  CloseMap();
  // Closing screens that were never opened must not log anything further.
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(PopUpTest, UnlockNoticeOnlyForInstallsOlderThan146) {
  std::vector<int> shown;  // the type of each notice that came up
  GameManager* gm = GameManager::instance();
  struct Case {
    const char* install;
    int maxLevel;
    std::vector<int> want;
  } cases[] = {
      {"1.4.0", 40, {0, 1, 2}},  // battle, quick match, lucky slot: one per return home
      {"1.4.6", 40, {}},         // the counter moves on, the notice stays away
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.install);
    shown.clear();
    GameUserData::instance().data.installVersion = c.install;
    SettingsStore::SetInt(GameManager::key, 0);
    gm->maxLevelID = c.maxLevel;
    // Three returns bring the three notices and a fourth shows that nothing follows: the counter
    // stays at 3 for either install version.
    for (int i = 0; i < 4; ++i) {
      gm->PauseBackHome();
      harness->Step(0.3f);
      if (Node* notice = pm->FindOpen("CommonUnlock"))
        shown.push_back(static_cast<int>(notice->GetBehaviour<CommonUnlockUI>()->currentType));
      CloseCommonUnlcok();
      harness->Step(0.3f);
    }
    EXPECT_EQ(shown, c.want);
    EXPECT_EQ(SettingsStore::GetInt(GameManager::key, 0), 3);
  }
}

TEST_F(PopUpTest, AlertButtonsCloseAndRunTheCallersAction) {
  int confirmed = 0;
  Alert2* q = ShowAlert2("Watch a video and continue the\ngame?", "Notice");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->title->text->value, "Notice");
  q->confirmBtn->button->AddListener([&] { ++confirmed; });
  harness->Step(0.4f);
  ASSERT_TRUE(harness->TapNode(q->confirmBtn.get()));
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(OpenNames(), std::vector<std::string>{"Alert2"}) << "confirm leaves closing to the caller";
  ASSERT_TRUE(harness->TapNode(q->cancelBtn.get()));
  // The card is still sliding out at this point, but its button no longer takes the tap, so the
  // caller's action cannot run twice.
  EXPECT_FALSE(harness->TapNode(q->confirmBtn.get())) << "no second action while it leaves";
  EXPECT_EQ(confirmed, 1);
  harness->Step(0.2f);
  EXPECT_TRUE(pm->currentPopList().empty());

  int ok = 0;
  Alert* a = ShowAlert("Unlock New Map");
  a->okBtn->button->AddListener([&] { ++ok; });
  Alert3* n = ShowAlert3("New Season Notice", "Notice");
  harness->Step(0.4f);
  ASSERT_TRUE(harness->TapNode(n->confirmBtn.get()));
  harness->Step(0.2f);
  // Unlike the confirm button of Alert2, this one closes its alert as well as running the caller's
  // action: nothing here calls CloseAlert, yet the list ends up empty.
  ASSERT_TRUE(harness->TapNode(a->okBtn.get()));
  harness->Step(0.2f);
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(pm->currentPopList().empty());
  EXPECT_FALSE(CoverUp());
}

TEST_F(PopUpTest, WaitIndicatorSpinsWholeTurnsThenGoes) {
  Loading* l = Loading::GetOrCreateLoading();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(Loading::GetLoading(), l);
  EXPECT_EQ(Loading::GetOrCreateLoading(), l);
  EXPECT_EQ(l->node()->name, "Loading");
  // The indicator destroys itself when done, so its end is checked through this reference; the
  // pointer l must not be used after that.
  NodeRef ref = l->nodeRef();
  int done = 0;
  // One turn takes a second, as the half turn at 0.5 s shows, and the time is cut to whole turns:
  // 2.7 s gives two. So done is still 0 at 1.95 s and becomes 1 by 2.05 s.
  l->Show(2.7f, [&] { ++done; });
  harness->Step(0.5f);
  EXPECT_NEAR(l->indicator->rotation, -180.f, 1.f);
  harness->Step(1.45f);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(ref);
  harness->Step(0.1f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Loading::GetLoading(), nullptr);
}

// Pictures of a card over the home screen and of toasts (saved when TW_SHOTS names a folder).
class PopUpLookTest : public PopUpTest {
 protected:
  PopUpLookTest() : PopUpTest(true) {}
};

TEST_F(PopUpLookTest, CardOverHomeAndToasts) {
  ShowAlert2("Watch a video and continue the\ngame?", "Notice");
  harness->Step(0.5f);
  Shot("card.png");
  CloseAlert2();
  harness->Step(0.3f);
  pm->ShowToast("Not enough coins");
  harness->Step(0.1f);
  pm->ShowToast("No video available right now, please try again later");
  // Both toasts are in the picture: they are 0.45 s and 0.35 s old, well within their 2.3 s.
  harness->Step(0.35f);
  Shot("toast.png");
  ShowAlert("Unlock New Map");
  harness->Step(0.5f);
  Loading::GetOrCreateLoading()->Show(3.f);
  // The picture is taken 0.3 s in, part-way through the first turn, with the indicator over the
  // alert.
  harness->Step(0.3f);
  Shot("alert_loading.png");
}

}  // namespace
}  // namespace tw
