// The home screen: the pager's swipes and tabs, red dots and unlock marks, the header, the home page
// with its level line, the settings card with its links and the sound and music switches.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/game_manager.h"
#include "modes/battle_pass_manager.h"
#include "modes/battle_screens.h"
#include "modes/party_manager.h"
#include "platform/device.h"
#include "platform/localization.h"
#include "platform/scroll_rect.h"
#include "platform/tween.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "progression/maps/map_manager.h"
#include "services/app_info.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "shell/home/home_layout.h"
#include "shell/home/home_ui.h"
#include "shell/home/settings_ui.h"
#include "shell/home/task_ui.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

// Boots the game to its home screen and drives it with taps, finger drags and direct calls, then
// checks the nodes, the stored settings and the events sent. The fixture's hooks collect the clips
// played and the links opened, while tab switches are read back from the event log. Page moves and
// cards run over time, so a test steps the clock before it looks at a settled result. Settings
// outlive a relaunch, and the tests of remembered state boot twice and look their nodes up again.
// The last test runs with drawing on and takes pictures of the same screens.
constexpr const char* kPager = "StartScreen/Canvas/Home";
constexpr const char* kPlay = "StartScreen/Canvas/Home/Pages/Home/Play";

class HomeTest : public testing::GameTest {
 protected:
  explicit HomeTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    // The handler captures this fixture, so the subscription is kept in a member and can be
    // dropped before the fixture goes.
    playing = AudioManager::OnPlay.Add([this](const std::string& clip, float) { played.push_back(clip); });
    Device::SetOpenURLHook([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    playing.Reset();
    Device::ResetForTests();
    AppSettings::ResetForTests();
    GameTest::TearDown();
  }
  void Boot() {
    BootToHome();
    harness->Step(0.5f);  // the first snap of the pager has settled
    // Events and clips from the start are dropped here. Tests can then expect exact counts, such
    // as one click event or one clip, for what they do themselves.
    EventManager::ClearSent();
    played.clear();
  }

  static HomeLayout* Layout() { return HomeLayout::Find(); }
  static float Position() { return Layout()->Scroll()->horizontalNormalizedPosition(); }
  // Gives the page indexes of the tab switches since the log was last cleared, in the order sent.
  // An empty list means that no switch was reported.
  std::vector<int> SwitchTabs() const {
    std::vector<int> out;
    for (const auto& e : EventManager::Sent())
      if (e.name == "switch_tab") out.push_back(e.params["index"].get<int>());
    return out;
  }
  // The pager hears a drag from its scroll view: begin, the content at `offset` pager units past where
  // it began, end.
  void DragPager(float offset) {
    HomeLayout* l = Layout();
    PointerEvent e;
    l->OnBeginDrag(e);
    // beginX belongs to the drag just begun, so it is read after OnBeginDrag. It is a normalized
    // position and the offset is divided to match: 120 units of a 2880-unit travel move the pager
    // by about 0.042, from 0.5 to 0.542.
    l->Scroll()->SetHorizontalNormalizedPosition(l->beginX + offset / l->normalizedW);
    l->OnEndDrag(e);
    // Lets the snap that follows the end of the drag run out, so that callers read a resting
    // position.
    harness->Step(0.4f);
  }
  // A finger drag through the real input routing, from `from` by `by` screen pixels.
  void Finger(Vec2 from, Vec2 by, int frames = 12) {
    Engine& e = harness->engine();
    e.PushEvent({InputEvent::Type::PointerDown, from});
    harness->Frame();
    for (int i = 1; i <= frames; ++i) {
      // The cast keeps the fraction from being an integer division, which would give 0 until the
      // last step. With 12 frames, a drag by -300 moves 25 pixels a frame and the last move
      // already lies where the finger lifts.
      e.PushEvent({InputEvent::Type::PointerMove, from + by * (static_cast<float>(i) / frames)});
      harness->Frame();
    }
    e.PushEvent({InputEvent::Type::PointerUp, from + by});
    harness->Frame();
    harness->Step(0.4f);
  }
  Node* OpenSettings() {
    ShowSettings();
    harness->Step(0.6f);
    return PopUpManager::instance()->FindOpen("Settings");
  }
  // A missing card gives false instead of a crash, so an ASSERT_TRUE around the call reports it.
  bool TapIn(Node* root, const std::string& path) { return root && harness->TapNode(root->Find(path)); }

  // Clip names in the order they were played, since Boot or the test's own last clear.
  std::vector<std::string> played;
  Subscription playing;
  std::vector<std::string> opened;
};

TEST_F(HomeTest, StartsOnTheHomePageAndSwipesOnePageAtATime) {
  Boot();
  HomeLayout* l = Layout();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->pageCount, 5);
  EXPECT_EQ(l->currentIndex, 2);
  EXPECT_FLOAT_EQ(l->pageW, 720.f);
  // Five pages side by side leave four page widths to travel, so page i rests at i / 4: page 2 at
  // 0.5 and page 3 at 0.75.
  EXPECT_FLOAT_EQ(l->normalizedW, 720.f * 4);
  EXPECT_NEAR(Position(), 0.5f, 1e-4f);
  EXPECT_EQ(l->Page(2)->GetBehaviour<HomeUI>(), HomeUI::Find());

  // The distance a drag must exceed to change the page: 720 / 6 = 120 units. The rows try exactly
  // 120, which springs back, and 121, which moves on.
  const float sixth = l->pageW / 6;
  // Each row: the page before, the drag in pager units (content moving right = towards later pages),
  // the page after.
  struct Row {
    int from;
    float drag;
    // A drag three pages long still moves one page. Drags outward from page 4 or page 0 stay
    // there, since no page lies beyond.
    int to;
  } rows[] = {{2, sixth, 2},        {2, -sixth, 2},    {2, sixth + 1, 3},  {2, -sixth - 1, 1},
              {2, 3 * l->pageW, 3}, {4, sixth + 1, 4}, {0, -sixth - 1, 0}, {1, -400, 0}};
  for (const Row& r : rows) {
    l->ToIndex(r.from);
    harness->Step(0.4f);
    // Getting to the row's first page may itself report a switch, so the log is cleared between
    // that and the drag.
    EventManager::ClearSent();
    DragPager(r.drag);
    EXPECT_EQ(l->currentIndex, r.to) << "from " << r.from << " by " << r.drag;
    EXPECT_NEAR(Position(), l->PagePosition(r.to), 1e-4f) << "from " << r.from << " by " << r.drag;
    // A drag that springs back to its own page must report nothing; a real move reports its target
    // once.
    EXPECT_EQ(SwitchTabs(), r.to == r.from ? std::vector<int>{} : std::vector<int>{r.to});
    EXPECT_EQ(l->Tab(r.to)->width(), HomeLayout::tabSelectItemW);
  }
}

TEST_F(HomeTest, FingerSwipesMoveThePagerAndAListKeepsItsOwnDirection) {
  Boot();
  HomeLayout* l = Layout();
  // Right to left across the home page: the next page.
  Finger({600, 800}, {-300, 10});
  EXPECT_EQ(l->currentIndex, 3);
  EXPECT_NEAR(Position(), 0.75f, 1e-4f);
  l->ToIndex(1);
  harness->Step(0.4f);

  Node* list = harness->Find("StartScreen/Canvas/Home/Pages/TaskPage/List");
  ASSERT_NE(list, nullptr);
  auto* pass = list->GetBehaviour<UIDragEventPass>();
  ASSERT_NE(pass, nullptr);
  // The list sits inside the pager, so a finger on it could mean either. The pass component knows
  // the pager as its parent and the list's own direction, and the two drags below check that each
  // goes to the right one.
  EXPECT_EQ(pass->Parent.get(), harness->Find(kPager));
  EXPECT_EQ(pass->m_direction, Direction::Vertical);
  ScrollRect* own = list->GetBehaviour<ScrollRect>();
  // Measured once page 1 has settled, because a screen point taken during the slide would miss the
  // list.
  Vec2 centre = harness->ScreenPointOf(list);

  // A vertical drag scrolls the list and leaves the pager where it is.
  float top = own->verticalNormalizedPosition();
  Finger(centre, {0, -150});
  // The position falls as the list scrolls down from its top. The margin of 0.05 rules out a mere
  // twitch.
  EXPECT_LT(own->verticalNormalizedPosition(), top - 0.05f);
  EXPECT_EQ(l->currentIndex, 1);
  EXPECT_NEAR(Position(), 0.25f, 1e-4f);

  // A horizontal drag over the list moves the pager; the list stays still and scrolls again after.
  harness->Step(4.f);  // the glide has come to rest
  float rest = own->verticalNormalizedPosition();
  // The drag is mostly sideways with 30 pixels of vertical drift, and that drift must not reach
  // the list.
  Finger(centre, {-300, 30});
  EXPECT_EQ(l->currentIndex, 2);
  EXPECT_NEAR(own->verticalNormalizedPosition(), rest, 1e-4f);
  // Handing a drag to the pager must leave nothing behind: if scrolling stayed off or the
  // direction stayed locked, the next vertical drag would not move the list.
  EXPECT_TRUE(own->scrollEnabled);
  EXPECT_FALSE(pass->lockDir);
}

TEST_F(HomeTest, TabsSelectAndPlaceTheHighlight) {
  Boot();
  HomeLayout* l = Layout();
  Node* bg = l->selectBg.get();
  const char* tabs = "StartScreen/Canvas/Home/TabBar/Row/Tabs/Tab";
  // Each row: the tab selected first, the tab tapped, and the highlight's shift from the tapped tab's old x.
  struct Row {
    int selected, tapped;
    // The selected tab is 290 wide and the others 208, so half the difference is 41. For a tab to
    // the right of the old one, the old tab's shrinking pulls it left by 82 while its own growth
    // moves its centre right by 41, together -41. For a tab to the left only the growth counts,
    // which gives +41.
    float shift;
  } rows[] = {{1, 4, -41}, {2, 0, 41}, {4, 3, 41}, {0, 1, -41}};
  for (const Row& r : rows) {
    l->ToIndex(r.selected);
    harness->Step(0.5f);  // the bar lays out the widths
    // Taken after the old selection has been laid out and before the tap, since the tap changes
    // the widths.
    float oldX = l->Tab(r.tapped)->node()->position.x;
    EventManager::ClearSent();
    ASSERT_TRUE(harness->Tap(tabs + std::to_string(r.tapped)));
    // Checked with no step after the tap: the highlight goes at once to where the tab is going to
    // be, ahead of the layout.
    EXPECT_NEAR(bg->position.x, oldX + r.shift, 1e-3f) << r.selected << " -> " << r.tapped;
    harness->Step(0.5f);
    EXPECT_EQ(l->currentIndex, r.tapped);
    EXPECT_EQ(SwitchTabs(), std::vector<int>{r.tapped});
    // After the layout the highlight sits on the wide tab.
    EXPECT_NEAR(bg->position.x, l->Tab(r.tapped)->node()->position.x, 1e-3f);
    for (int i = 0; i < 5; ++i) {
      TabItem* t = l->Tab(i);
      EXPECT_EQ(t->width(), i == r.tapped ? 290.f : 208.f);
      EXPECT_TRUE(t->title->activeSelf()) << "every tab shows its label";
      // The icon of the selected tab is raised to the height of its selectedT node; the others sit
      // at 0.
      EXPECT_NEAR(t->icon->position.y, i == r.tapped ? t->selectedT->position.y : 0.f, 1e-3f);
    }
  }
  // The tab in view: nothing happens.
  EventManager::ClearSent();
  ASSERT_TRUE(harness->Tap(tabs + std::string("1")));
  // The last row left tab 1 selected, so both the tap and the direct call ask for the page already
  // in view.
  l->PressToIndex(1);
  harness->Step(0.5f);
  EXPECT_TRUE(SwitchTabs().empty());
}

TEST_F(HomeTest, UnlockMarksPlayOnceWhenTheirTabIsVisited) {
  Boot();
  HomeLayout* l = Layout();
  Node* taskDot = l->taskRedDot.get();
  Node* battleDot = l->battleRedDot.get();
  EXPECT_FALSE(taskDot->activeSelf());
  EXPECT_FALSE(battleDot->activeSelf());

  // These numbers name unlocks, not pages: 1 and 2 both light the dot of the tasks page, which is
  // page 1, and 0 lights that of the battle page, which is page 3.
  l->MarkUnlock(1);  // quick
  l->MarkUnlock(2);  // luck
  l->MarkUnlock(0);  // battle
  EXPECT_TRUE(taskDot->activeSelf());
  EXPECT_TRUE(battleDot->activeSelf());
  EXPECT_EQ(SettingsStore::GetInt("MarkUnlock-Quick"), 1);
  EXPECT_EQ(SettingsStore::GetInt("MarkUnlock-Luck"), 1);
  EXPECT_EQ(SettingsStore::GetInt("MarkUnlock-Battle"), 1);

  // The tasks page plays both unlocks on its covers' copies.
  TaskUI* tasks = l->TasksPage();
  ASSERT_NE(tasks, nullptr);
  auto unlocking = [&] {
    return std::vector<bool>{tasks->fakeLuckCover->activeSelf(), tasks->fakeFastCover->activeSelf()};
  };
  l->PressToIndex(1);
  harness->Step(0.1f);
  EXPECT_EQ(unlocking(), (std::vector<bool>{false, false}));  // only once the page has settled
  harness->Step(0.3f);
  EXPECT_EQ(unlocking(), (std::vector<bool>{true, true}));
  EXPECT_FALSE(taskDot->activeSelf());
  // The default of -1 tells a stored 0 from a missing key: a played mark is written back as 0, not
  // deleted.
  EXPECT_EQ(SettingsStore::GetInt("MarkUnlock-Luck", -1), 0);
  EXPECT_EQ(SettingsStore::GetInt("MarkUnlock-Quick", -1), 0);

  l->PressToIndex(3);
  harness->Step(0.4f);
  // Leaving for page 4 and coming back makes a second visit, with the mark already spent.
  l->PressToIndex(4);
  harness->Step(0.4f);
  l->PressToIndex(3);
  harness->Step(0.4f);
  // The battle page's lock broke open on the first visit only.
  BattleUI* battle = l->Page(3)->GetBehaviourInChildren<BattleUI>();
  ASSERT_NE(battle, nullptr);
  EXPECT_TRUE(battle->fakeCover->activeSelf());
  // The season pages looked for a new season.
  EXPECT_TRUE(SettingsStore::HasKey(GameConfigKey::kNewSeasonAlertTime));
  EXPECT_FALSE(battleDot->activeSelf());
  EXPECT_EQ(SettingsStore::GetInt("MarkUnlock-Battle", -1), 0);

  // Marks survive a restart; the ticket refill's flag lights the battle dot once.
  l->MarkUnlock(2);
  GameUserData::instance().BattleRedDot = true;
  // The refresh uses the flag up: this call shows the dot and clears the flag, and the next one
  // finds no reason left and hides it.
  l->RefreshRedDot();
  EXPECT_TRUE(battleDot->activeSelf());
  EXPECT_FALSE(GameUserData::instance().BattleRedDot);
  l->RefreshRedDot();
  EXPECT_FALSE(battleDot->activeSelf());
  // A pass reward waits.
  GameUserData::instance().GetTrophy(BattlePassManager::instance().data.modelList[0].Score);
  EXPECT_TRUE(battleDot->activeSelf());
  GameUserData::instance().ResetTrophy();
  Relaunch();
  Boot();
  // The luck mark was set again after the tasks page had played it, and that page was not visited
  // since, so it comes back. The quick mark was stored as 0 by the visit and stays off.
  EXPECT_TRUE(Layout()->unlockLuck);
  EXPECT_FALSE(Layout()->unlockQuick);
  EXPECT_TRUE(Layout()->taskRedDot->activeSelf());
}

TEST_F(HomeTest, TheBattleDotGoesOnlyWhileTheMarkWasNeverWritten) {
  Boot();
  HomeLayout* l = Layout();
  Node* dot = l->battleRedDot.get();
  // Each row: whether the mark key was ever written, a pass reward waiting, the dot after a visit.
  struct Row {
    bool written, reward, shownAfter;
  } rows[] = {{false, false, false}, {true, false, true}, {false, true, true}};
  for (const Row& r : rows) {
    // Deleting first gives each row a key that was never written. Storing 0 afterwards is a
    // different state, and the second row shows that the dot then stays.
    SettingsStore::DeleteKey("MarkUnlock-Battle");
    if (r.written) SettingsStore::SetInt("MarkUnlock-Battle", 0);
    GameUserData::instance().ResetTrophy();
    if (r.reward) GameUserData::instance().GetTrophy(BattlePassManager::instance().data.modelList[0].Score);
    // Pressing the tab already in view does nothing, so each row first moves away from the battle
    // page left open by the row before.
    l->ToIndex(2);
    harness->Step(0.4f);
    // The dot is forced on last, after the steps that might change it, so the row tests just
    // whether the visit takes it away.
    dot->SetActive(true);
    l->PressToIndex(3);
    harness->Step(0.4f);
    EXPECT_EQ(dot->activeSelf(), r.shownAfter) << r.written << r.reward;
  }
}

TEST_F(HomeTest, HeaderFollowsTheCoinsAndLeadsToTheShopPageAndSettings) {
  Boot();
  QORVCoinsManager::instance().AddCoins(250);
  Node* count = harness->Find("StartScreen/Canvas/Home/Head/Coins/Count");
  // Compared with the manager's balance instead of 250, so the test does not depend on the coins a
  // new player starts with.
  EXPECT_EQ(count->text->value, std::to_string(QORVCoinsManager::instance().currentCoins));
  ASSERT_TRUE(harness->Tap("StartScreen/Canvas/Home/Head/Coins"));
  harness->Step(0.4f);
  EXPECT_EQ(Layout()->currentIndex, 0);
  EXPECT_EQ(Count("header_click_coins"), 1);
  EXPECT_EQ(SwitchTabs(), std::vector<int>{0});
  ASSERT_TRUE(harness->Tap("StartScreen/Canvas/Home/Head/SettingsBtn"));
  EXPECT_EQ(Count("header_click_settings"), 1);
  EXPECT_NE(PopUpManager::instance()->FindOpen("Settings"), nullptr);
}

TEST_F(HomeTest, NotchedScreensMovePagesBelowTheInset) {
  // Each row: top inset in pixels; the header grows by it and the pages start below it.
  for (float inset : {0.f, 88.f}) {
    Device::SetScreenSize(720, 1280);
    // Set before Boot, so that the home screen is built with the inset in place.
    Device::SetSafeAreaInsets(0, inset, 0, 0);
    Boot();
    HomeLayout* l = Layout();
    Node* pages = l->layoutGroup.get();
    // With an inset of 88 the header is 116 + 88 = 204 high, but the pages begin at 88 and are
    // 1280 - 88 = 1192 high. They run on under the header's own 116 and leave out just the inset.
    EXPECT_FLOAT_EQ(l->head->size.y, 116.f + inset);
    EXPECT_FLOAT_EQ(pages->layout->paddingTop, inset);
    EXPECT_EQ(pages->layout->cellSize, (Vec2{720.f, 1280.f - inset}));
    EXPECT_EQ(l->Page(2)->RectSize(), (Vec2{720.f, 1280.f - inset}));
    Relaunch();
  }
}

TEST_F(HomeTest, PlayStartsTheHighestLevelAndTheLineSaysWhenAllAreDone) {
  const int last = 410;
  // Stored before Boot, so the game starts with the last level as its current one.
  SettingsStore::SetInt("Level-Index", last);
  Boot();
  // The last level is a fixed number here, so a table of another length stops the test at this
  // point and not in a less clear check below.
  ASSERT_EQ(MapManager::instance().LevelCount(), last);
  HomeUI* home = HomeUI::Find();
  const std::string before = Localization::Get("Level") + MapManager::instance().LevelTitle(last);
  EXPECT_EQ(home->levelText->text->value, before);
  EXPECT_EQ(home->mapName->text->value,
            MapManager::instance().MapName(MapManager::instance().RowOf(last).MapID - 1));

  // The last level won: the counters stay on it and the line offers replays.
  GameManager* gm = GameManager::instance();
  gm->currentLevelID = last;
  MapManager::instance().FinishLevel(last, 2);
  gm->FinishGame();
  // There is no level after the last, so finishing it must not push either counter to 411.
  EXPECT_EQ(gm->currentLevelID, last);
  EXPECT_EQ(gm->maxLevelID, last);
  home->RefreshUI();
  // Having reached the last level is not enough: the line above still showed that level's title
  // after the start. It changes once the level has been finished.
  EXPECT_TRUE(HomeUI::AllLevelsDone());
  EXPECT_EQ(home->levelText->text->value, Localization::Get(HomeUI::kAllLevelsDoneKey));

  gm->currentLevelID = 7;  // a replay left the current level behind
  // Makes sure that the path tapped next really leads to the page's own play button.
  ASSERT_EQ(harness->Find(kPlay), home->playBtn.get());
  ASSERT_TRUE(harness->Tap(kPlay));
  EXPECT_EQ(Count("home_click_play"), 1);
  EXPECT_TRUE(gm->gameUI);
  // Play goes by the highest level reached, so the current level jumps from 7 back to 410.
  EXPECT_EQ(gm->currentLevelID, last);
  EXPECT_FALSE(gm->homeLayout->activeSelf());
}

TEST_F(HomeTest, HomePageButtonsAndTheLockedParty) {
  Boot();
  HomeUI* home = HomeUI::Find();
  PopUpManager* pm = PopUpManager::instance();
  std::vector<std::string> made;
  // Screens other people build, as plain cards.
  pm->instantiate = [&](const std::string& view, Node* parent) -> Node* {
    made.push_back(view);
    return Templates::InstantiateJson(Json::parse(R"({ "rect": { "size": [400, 300] },
      "picture": { "sprite": "shape/round_rect_large", "type": "sliced", "color": "@panel" } })"),
                                      view, parent, nullptr);
  };
  EXPECT_TRUE(home->PartyLock->activeSelf());
  EXPECT_FALSE(home->partyDot->activeSelf());
  EXPECT_TRUE(home->giftBtn->activeSelf());
  EXPECT_TRUE(home->fbBindBtn->activeSelf());
  ASSERT_TRUE(harness->TapNode(home->partyBtn.get()));
  // The tap on the locked button does land, but all it brings is the toast: no screen is asked for
  // and no event is sent.
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(Count("home_click_party"), 0);
  ASSERT_FALSE(pm->toastManager()->toasts.empty());
  EXPECT_EQ(pm->toastManager()->toasts.back()->Find("Text")->text->value,
            Localization::Get("Pass Level 2-10 to unlock party"));

  // Each row: the button, the screen it asks for, its event.
  struct Row {
    NodeRef button;
    const char* screen;
    const char* event;
    // True for a screen that is closed with CloseFade; the others are closed with CloseCard.
    bool fade;
  } rows[] = {{home->shopBtn, "Shop", "home_click_shop", false},
              {home->giftBtn, "Gift", "home_click_gift", false},
              {home->mapBtn, "Map", "home_click_map", true},
              {home->fbBindBtn, "FbBindTip", "home_click_fb_login", false},
              {home->skinBtn, "SkinList", "home_click_theme", false}};
  for (const Row& r : rows) {
    made.clear();
    ASSERT_TRUE(harness->TapNode(r.button.get())) << r.screen;
    EXPECT_EQ(made, std::vector<std::string>{r.screen});
    EXPECT_EQ(Count(r.event), 1) << r.event;
    harness->Step(0.6f);
    if (r.fade)
      pm->CloseFade(r.screen);
    else
      pm->CloseCard(r.screen);
    // The card must be gone before the next row, or it could still cover the button tapped there.
    harness->Step(0.6f);
  }

  // Past level 20 the party opens; a bought gift and a sign-in hide their buttons.
  GameManager::instance()->maxLevelID = 21;
  GameUserData::instance().data.isGiftPurchased = true;
  GameUserData::instance().data.isLogged = true;
  PartyManager::OnTimesUpdate.Raise();  // a fresh day: the free spin is waiting
  EXPECT_FALSE(home->PartyLock->activeSelf());
  EXPECT_TRUE(home->partyDot->activeSelf());
  EXPECT_FALSE(home->giftBtn->activeSelf());
  EXPECT_FALSE(home->fbBindBtn->activeSelf());
  made.clear();
  ASSERT_TRUE(harness->TapNode(home->partyBtn.get()));
  EXPECT_EQ(made, std::vector<std::string>{"PartyUI"});
  EXPECT_EQ(Count("home_click_party"), 1);
}

TEST_F(HomeTest, HelpCoverShowsACopyOfTheMapButton) {
  Boot();
  HomeUI* home = HomeUI::Find();
  home->ShowHelp();
  Node* cover = home->helpCover.get();
  ASSERT_TRUE(cover->activeSelf());
  Node* copy = cover->child(0);
  ASSERT_EQ(copy->name, home->mapBtn->name);
  // The copy hangs under the cover and the real button elsewhere, so their world positions are
  // compared. It has to lie exactly over the button it explains.
  EXPECT_NEAR((copy->WorldPosition() - home->mapBtn->WorldPosition()).Length(), 0.f, 1e-3f);
  // The copy works like the button itself: the tap sends the map event and also closes the cover.
  ASSERT_TRUE(harness->TapNode(copy));
  EXPECT_FALSE(cover->activeSelf());
  EXPECT_EQ(Count("home_click_map"), 1);
}

TEST_F(HomeTest, SwitchesPersistDriveTheAudioAndClickBeforeTheChange) {
  Boot();
  AudioManager& audio = AudioManager::instance();
  EXPECT_TRUE(audio.isSoundEnabled);
  EXPECT_TRUE(audio.isMusicEnabled);
  EXPECT_TRUE(audio.music().isPlaying());  // a second after start
  Node* card = OpenSettings();
  ASSERT_NE(card, nullptr);
  Node* state = card->Find("SoundBtn/State");
  Node* icon = card->Find("SoundBtn/Icon");

  // Sound off: the click is heard, then the switch turns.
  ASSERT_TRUE(TapIn(card, "SoundBtn"));
  // Exactly one clip shows that the click is played while the sound is still on. Turning the
  // switch first would make this press silent.
  EXPECT_EQ(played, std::vector<std::string>{audio.clickSound});
  EXPECT_FALSE(audio.isSoundEnabled);
  EXPECT_EQ(SettingsStore::GetInt("isSoundEnabled", -1), 0);
  EXPECT_EQ(state->text->value, Localization::Get("OFF"));
  EXPECT_EQ(icon->picture->sprite, card->Find("SoundBtn")->GetBehaviour<SoundButton>()->soundOffSprite);
  played.clear();
  ASSERT_TRUE(TapIn(card, "RateBtn"));  // other buttons are silent now
  // Played directly, not through a button, to show that the switch holds in the audio manager for
  // effects too.
  audio.PlaySound(audio.clearChess, 0.5f);
  EXPECT_TRUE(played.empty());
  // Sound on: silent, since it was still off when pressed.
  ASSERT_TRUE(TapIn(card, "SoundBtn"));
  EXPECT_TRUE(played.empty());
  EXPECT_TRUE(audio.isSoundEnabled);
  EXPECT_EQ(SettingsStore::GetInt("isSoundEnabled", -1), 1);
  ASSERT_TRUE(TapIn(card, "TermsBtn"));
  EXPECT_EQ(played, std::vector<std::string>{audio.clickSound});

  // Music off pauses the tune and is remembered by the next run.
  ASSERT_TRUE(TapIn(card, "MusicBtn"));
  EXPECT_FALSE(audio.isMusicEnabled);
  EXPECT_FALSE(audio.music().isPlaying());
  EXPECT_EQ(SettingsStore::GetInt("isMusicEnabled", -1), 0);
  Relaunch();
  Boot();
  // The tune starts about a second after the game does, so a check right after Boot would pass
  // even if the setting were lost. This waits past that moment.
  harness->Step(1.5f);
  EXPECT_FALSE(AudioManager::instance().isMusicEnabled);
  EXPECT_TRUE(AudioManager::instance().isSoundEnabled);
  EXPECT_FALSE(AudioManager::instance().music().isPlaying());
  Node* again = OpenSettings();
  EXPECT_EQ(again->Find("MusicBtn/State")->text->value, Localization::Get("OFF"));
  ASSERT_TRUE(TapIn(again, "MusicBtn"));
  EXPECT_TRUE(AudioManager::instance().music().isPlaying());
}

TEST_F(HomeTest, PauseMutesEverythingAndResumeFadesTheEffectsBackIn) {
  Boot();
  AudioManager& audio = AudioManager::instance();
  audio.PauseAllSound();
  EXPECT_TRUE(audio.music().isMuted());
  EXPECT_EQ(audio.effectVolume(), 0.f);
  audio.PlayButtonClickSound();
  audio.ResumeAllSound();
  EXPECT_FALSE(audio.music().isMuted());
  // The music is back at once while the effects rise over time: part way after 0.25 s and full by
  // 0.55 s. The wide bounds leave the curve of the fade open.
  harness->Step(0.25f);
  EXPECT_GT(audio.effectVolume(), 0.2f);
  EXPECT_LT(audio.effectVolume(), 0.8f);
  harness->Step(0.3f);
  EXPECT_FLOAT_EQ(audio.effectVolume(), 1.f);
}

TEST_F(HomeTest, LinksOpenTheConfiguredAddresses) {
  AppSettings::SetForTests("TermsURL", "https://terms.test/t");
  AppSettings::SetForTests("PrivacyURL", "https://privacy.test/p");
  AppSettings::SetForTests("MailURL", "help@mail.test");
  // The {0} is filled with the bundle id when the link is opened.
  AppSettings::SetForTests("StoreURL", "https://store.test/app?id={0}");
  AppSettings::SetForTests("kAppBundleId", "com.test.tiles");
  Device::SetPlatform("Android");
  Device::SetModel("Pixel Test 7");
  Boot();
  Node* card = OpenSettings();
  ASSERT_NE(card, nullptr);
  for (const char* b : {"RateBtn", "TermsBtn", "PolicyBtn", "FeedbackBtn"}) ASSERT_TRUE(TapIn(card, b)) << b;
  // Stops here if a button opened nothing, because the checks below index the list in the order of
  // the taps.
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0], "https://store.test/app?id=com.test.tiles");
  EXPECT_EQ(opened[1], "https://terms.test/t");
  EXPECT_EQ(opened[2], "https://privacy.test/p");
  const AppInfo& info = AppInfo::instance();
  std::string body =
      "\n\n\n\n---------------------\nSystem: Android\nDevice: Pixel Test 7\nDeviceId: " + info.kDeviceMd5 +
      "\nVersion: " + info.kAppVersion + "\n";
  EXPECT_EQ(Settings::FeedbackBody(), body);
  // The same subject and body in URL form: line breaks become %0A, colons %3A, spaces %20 and
  // brackets %5B and %5D, while dashes stay as they are. The device id and version are joined in
  // unescaped, which matches as long as they hold no character that needs escaping.
  EXPECT_EQ(opened[3], "mailto:help@mail.test?subject=%5BTilewright%5D%20Feedback&body=%0A%0A%0A%0A" +
                           std::string(21, '-') +
                           "%0ASystem%3A%20Android%0ADevice%3A%20Pixel%20Test%207%0ADeviceId%3A%20" +
                           info.kDeviceMd5 + "%0AVersion%3A%20" + info.kAppVersion + "%0A");
  ASSERT_TRUE(TapIn(card, "CloseBtn"));
  harness->Step(0.6f);
  EXPECT_EQ(PopUpManager::instance()->FindOpen("Settings"), nullptr);
}

// The same fixture with drawing switched on, which the other tests leave off.
class HomeLookTest : public HomeTest {
 protected:
  HomeLookTest() : HomeTest(true) {}
};

TEST_F(HomeLookTest, HomePageSettingsAndTaskPage) {
  // Past level 20, so the pictures show the home page with the party unlocked.
  SettingsStore::SetInt("Level-Index", 27);
  Boot();
  QORVCoinsManager::instance().AddCoins(1250);
  // Lights the red dot on the tasks tab for the first picture.
  Layout()->MarkUnlock(1);
  harness->Step(0.1f);
  Shot("home_page.png");
  OpenSettings();
  Shot("home_settings.png");
  CloseSettings();
  // The card has to finish closing before the tab bar is tapped.
  harness->Step(0.6f);
  ASSERT_TRUE(harness->Tap("StartScreen/Canvas/Home/TabBar/Row/Tabs/Tab1"));
  harness->Step(0.5f);
  Shot("home_tasks.png");
  HomeUI::Find()->ShowHelp();
  Layout()->ToIndex(2);
  harness->Step(0.5f);
  Shot("home_help.png");
  GameManager::instance()->maxLevelID = MapManager::instance().LevelCount();
  // Both steps are needed for the closing line: the highest level is the last one, and that level
  // counts as finished.
  MapManager::instance().FinishLevel(MapManager::instance().LevelCount(), 3);
  HomeUI::Find()->helpCover->SetActive(false);
  // The level was changed behind the page's back, so it is told to read its texts again before the
  // picture.
  HomeUI::Find()->RefreshUI();
  harness->Step(0.1f);
  Shot("home_all_done.png");
}

}  // namespace
}  // namespace tw
