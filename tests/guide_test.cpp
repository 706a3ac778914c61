// The tutorial through taps on the shipped first levels: the level-1 triple lesson, the three prop
// lessons and their tap gates, when a lesson is due, the guide's progress value, the home page's finger.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/guide_manager.h"
#include "core/home_help.h"
#include "platform/localization.h"
#include "player/game_user_data.h"
#include "services/event_manager.h"
#include "shell/home/home_ui.h"
#include "shell/ui/alert.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

const std::string kScreen = "StartScreen/Canvas/GamePlay2";
const std::string kShadow = "StartScreen/Canvas/GuideShadow";

// Screens other people build, as plain cards.
const std::set<std::string> kStandIns{"LevelSuccess", "LevelFailed", "Shop", "GamePause", "AdGridUI", "Map"};

class GuideTest : public testing::GameTest {
 protected:
  explicit GuideTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    BootToHome();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    pm->instantiate = [](const std::string& view, Node* parent) -> Node* {
      if (kStandIns.count(view))
        return Templates::InstantiateJson(Json::parse(R"({ "rect": { "size": [520, 420] } })"), view, parent,
                                          nullptr);
      return Templates::Instantiate(view, parent);
    };
    EventManager::ClearSent();
  }
  void TearDown() override { GameTest::TearDown(); }

  void Leave() {
    GameManager::instance()->PauseBackHome();
    harness->Step(0.1f);
  }
  static GuideManager* Guide() { return GuideManager::Current(); }
  static GameBoardBuilder* Board() { return GameBoardBuilder::Find(); }
  static GameBufferManager* Tray() { return GameBufferManager::Find(); }
  static bool Helping() { return Guide() && Guide()->isHelping(); }
  bool TapTile(int tile) { return harness->TapNode(Board()->Item(tile)->node()); }
  // Open board tiles, in board order, leaving out `except`.
  std::vector<int> OpenTiles(const std::set<int>& except = {}) {
    std::vector<int> out;
    for (int i : Board()->board.order())
      if (Board()->board.able(i) && !except.count(i)) out.push_back(i);
    return out;
  }
  static float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

  PopUpManager* pm = nullptr;
};

TEST_F(GuideTest, FirstPlayOfLevelOneOnlyTheThreeHighlightedTilesReact) {
  EXPECT_EQ(GuideManager::MaxHelpFinishIndex(), 0);
  StartLevel(1);
  GuideManager* g = Guide();
  ASSERT_TRUE(Helping());
  ASSERT_EQ(g->tempCanTap.size(), 3u);
  ASSERT_EQ(g->tempChess.size(), 3u);
  Node* overlay = harness->Find(kShadow);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Find("Bubble/Text")->text->value, Localization::Get("GuideText1"));

  // The lesson's tiles are the last three of the board order: one open triple, the finger on the last.
  const auto& order = Board()->board.order();
  std::set<int> lesson;
  for (size_t k = 0; k < 3; ++k) {
    ChessItem* c = g->tempCanTap[k]->GetBehaviour<ChessItem>();
    EXPECT_EQ(c->tileIndex, order[order.size() - 1 - k]);
    EXPECT_EQ(c->id, Board()->board.tile(order.back()).id);
    EXPECT_TRUE(Board()->board.able(c->tileIndex));
    lesson.insert(c->tileIndex);
    // Each copy lies exactly over its tile, at the board's scale.
    Node* copy = g->tempChess[k].get();
    EXPECT_LT(Distance(copy->WorldPosition(), c->node()->WorldPosition()), 0.5f);
    EXPECT_NEAR(copy->LossyScale().x, c->node()->LossyScale().x, 1e-4f);
  }
  Node* finger = g->shadowUI()->fingerImage.get();
  EXPECT_LT(Distance(finger->WorldPosition(), g->tempChess[0]->WorldPosition()), 60.f);
  EXPECT_EQ(g->LessonTarget(), g->tempCanTap[0].get());
  ASSERT_TRUE(g->bufferT);

  // Every other open tile takes the tap and stays where it is.
  std::vector<int> others = OpenTiles(lesson);
  ASSERT_FALSE(others.empty());
  for (int t : others) EXPECT_TRUE(TapTile(t)) << t;
  harness->Step(0.5f);
  EXPECT_EQ(Tray()->tray.Count(), 0);
  for (int t : others) EXPECT_TRUE(Board()->board.OnBoard(t)) << t;

  // The lesson tiles by path, through the copies above them; the copies go into the copied tray.
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(harness->Tap(kScreen + "/UI/Board/Tiles/LessonTile" + std::to_string(k))) << k;
    EXPECT_EQ(Tray()->tray.Count(), k);
    if (k < 3) {
      EXPECT_TRUE(Helping());
      EXPECT_EQ(g->tempChess.size(), static_cast<size_t>(3 - k));
      EXPECT_EQ(g->bufferT->childCount(), static_cast<size_t>(k));
      EXPECT_LT(Distance(finger->WorldPosition(), g->tempChess[0]->WorldPosition()), 60.f);
      harness->Step(0.5f);
      Node* moved = g->bufferT->child(static_cast<size_t>(k - 1));
      EXPECT_NEAR(moved->position.x, 116.f * static_cast<float>(k - 1) + 58.f, 0.5f);
    }
  }
  // The third tap ends it: stored, overlay gone, the triple clears, every open tile reacts again.
  EXPECT_FALSE(Helping());
  EXPECT_EQ(SettingsStore::GetInt("Help-1", 0), 1);
  EXPECT_FALSE(GameBoardBuilder::guideHelping);
  harness->Step(0.6f);
  EXPECT_EQ(harness->Find(kShadow), nullptr);
  EXPECT_EQ(Tray()->tray.Count(), 0);
  int next = OpenTiles().front();
  ASSERT_TRUE(TapTile(next));
  EXPECT_EQ(Tray()->tray.Count(), 1);

  // A replay of level 1 has no lesson.
  Leave();
  StartLevel(1);
  EXPECT_FALSE(Helping());
}

// The prop lessons on a first play (the level before just won): where they start, what they block,
// and the prop press that ends them, through the real buttons beneath the overlay's copies.
TEST_F(GuideTest, PropLessonsGateTapsUntilTheirPropIsPressed) {
  struct Case {
    int level;
    const char* button;
    bool atStart;       // false: after the first tap
    bool tilesMove;     // taps on tiles work during the lesson
    const char* event;  // not sent for the lesson's own use
  };
  for (Case c : {Case{2, "Recall", false, false, "use_recall"}, Case{3, "Tip", true, false, "use_tip"},
                 Case{4, "Exchange", true, true, "use_exchange"}}) {
    SCOPED_TRACE(c.level);
    SettingsStore::SetInt("Help-", c.level - 1);
    EventManager::ClearSent();
    StartLevel(c.level);
    EXPECT_EQ(Helping(), c.atStart);
    if (!c.atStart) {
      ASSERT_TRUE(TapTile(OpenTiles().front()));
      EXPECT_EQ(Tray()->tray.Count(), 1);
      ASSERT_TRUE(Helping());
      harness->Step(0.5f);
    }
    Node* overlay = harness->Find(kShadow);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Find("Bubble/Text")->text->value,
              Localization::Get("GuideText" + std::to_string(c.level)));
    Node* real = harness->Find(kScreen + "/UI/Props/" + c.button);
    Node* copy = overlay->Find(c.button);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Guide()->LessonTarget(), real);
    EXPECT_LT(Distance(copy->WorldPosition(), real->WorldPosition()), 0.5f);
    harness->Step(0.1f);
    // The copy shows the real button's count, set after the lesson began.
    EXPECT_EQ(copy->Find("Badge/Count")->text->value, real->Find("Badge/Count")->text->value);

    int inTray = Tray()->tray.Count();
    size_t onBoard = Board()->board.order().size();
    ASSERT_TRUE(TapTile(OpenTiles().back()));
    harness->Step(0.5f);
    EXPECT_EQ(Tray()->tray.Count(), inTray + (c.tilesMove ? 1 : 0));
    EXPECT_TRUE(Helping());

    ASSERT_TRUE(harness->Tap(kScreen + "/UI/Props/" + c.button));
    harness->Step(0.6f);
    EXPECT_FALSE(Helping());
    EXPECT_EQ(SettingsStore::GetInt("Help-" + std::to_string(c.level), 0), 1);
    EXPECT_EQ(harness->Find(kShadow), nullptr);
    EXPECT_EQ(Count(c.event), 0);
    const UserData& d = GameUserData::instance().data;
    if (c.level == 2) {
      EXPECT_EQ(d.recallCount, 5);
      EXPECT_EQ(Board()->board.order().size(), onBoard + 1);
    }
    if (c.level == 3) {
      EXPECT_EQ(d.autoTipCount, 5);
      EXPECT_LT(Board()->board.order().size(), onBoard);  // the tip's own tiles moved
    }
    if (c.level == 4) {
      EXPECT_EQ(d.exchangeCount, 5);
    }

    int before = Tray()->tray.Count();
    harness->Step(1.f);
    ASSERT_TRUE(TapTile(OpenTiles().front()));
    EXPECT_EQ(Tray()->tray.Count(), before + 1);
    Leave();
  }
}

// With none of its prop left a lesson would hold the level (recall and tip block every tile tap and the
// prop's "+" leads to the shop): the lesson gives the player one, which ends it as usual.
TEST_F(GuideTest, APropLessonWithoutItsPropGivesOne) {
  struct Case {
    int level;
    const char* button;
    int32_t UserData::*count;
  };
  for (Case c : {Case{2, "Recall", &UserData::recallCount}, Case{3, "Tip", &UserData::autoTipCount},
                 Case{4, "Exchange", &UserData::exchangeCount}}) {
    SCOPED_TRACE(c.level);
    UserData& d = GameUserData::instance().data;
    d.*c.count = 0;
    SettingsStore::SetInt("Help-", c.level - 1);
    StartLevel(c.level);
    if (c.level == 2) {
      ASSERT_TRUE(TapTile(OpenTiles().front()));
      harness->Step(0.5f);
    }
    ASSERT_TRUE(Helping());
    EXPECT_EQ(d.*c.count, 1);
    harness->Step(0.1f);
    EXPECT_EQ(harness->Find(kShadow)->Find(std::string(c.button) + "/Badge/Count")->text->value, "1");

    ASSERT_TRUE(harness->Tap(kScreen + "/UI/Props/" + c.button));
    harness->Step(1.1f);
    EXPECT_FALSE(Helping());
    EXPECT_EQ(d.*c.count, 0);
    EXPECT_EQ(pm->FindOpen("Shop"), nullptr);
    int before = Tray()->tray.Count();
    ASSERT_TRUE(TapTile(OpenTiles().front()));
    EXPECT_EQ(Tray()->tray.Count(), before + 1);
    Leave();
  }
}

TEST_F(GuideTest, ALessonIsDueOnlyRightAfterTheLevelBeforeWasWonAndUntilItIsDone) {
  struct Case {
    int level, g;
    bool lesson;
  };
  // A prop lesson with its prop still locked could never end; a level already won needs none.
  for (Case c :
       {Case{1, 0, true}, Case{1, 1, false}, Case{2, 1, true}, Case{2, 0, false}, Case{3, 2, true},
        Case{3, 1, false}, Case{3, 3, false}, Case{4, 3, true}, Case{4, 5, false}, Case{5, 4, false}}) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " g " << c.g);
    SettingsStore::SetInt("Help-", c.g);
    StartLevel(c.level);
    if (c.level == 2) {
      ASSERT_TRUE(TapTile(OpenTiles().front()));
    }
    EXPECT_EQ(Helping(), c.lesson);
    EXPECT_EQ(harness->Find(kShadow) != nullptr, c.lesson);
    if (!c.lesson) {
      int before = Tray()->tray.Count();
      ASSERT_TRUE(TapTile(OpenTiles().front()));
      EXPECT_EQ(Tray()->tray.Count(), before + 1);
    }
    Leave();
    // Leaving takes the overlay and the board's cover skip with the screen; nothing was stored.
    EXPECT_EQ(harness->Find(kShadow), nullptr);
    EXPECT_FALSE(GameBoardBuilder::guideHelping);
    EXPECT_FALSE(SettingsStore::HasKey("Help-" + std::to_string(c.level)));
  }

  // Leaving level 3 during its lesson and playing it again shows the lesson again; once done, never.
  SettingsStore::SetInt("Help-", 2);
  StartLevel(3);
  ASSERT_TRUE(Helping());
  Leave();
  StartLevel(3);
  ASSERT_TRUE(Helping());
  ASSERT_TRUE(harness->Tap(kScreen + "/UI/Props/Tip"));
  EXPECT_FALSE(Helping());
  Leave();
  StartLevel(3);
  EXPECT_FALSE(Helping());
}

TEST_F(GuideTest, ProgressValueIsTheLastOfTheFirstFiveLevelsWon) {
  GameManager* gm = GameManager::instance();
  struct Won {
    int level, g;
  };
  // Also down when an early level is replayed; never from level 6 on.
  for (Won w : {Won{3, 3}, Won{6, 3}, Won{2, 2}, Won{5, 5}, Won{7, 5}, Won{1, 1}, Won{4, 4}}) {
    gm->currentLevelID = w.level;
    gm->FinishGame();
    EXPECT_EQ(GuideManager::MaxHelpFinishIndex(), w.g) << "won " << w.level;
    EXPECT_EQ(SettingsStore::GetInt("Help-", -1), w.g);
    EXPECT_EQ(gm->currentLevelID, w.level + 1);
  }
  // Replaying level 2 after level 3 locks exchange again until a level from 3 to 5 is won.
  for (Won w : {Won{2, 2}, Won{3, 3}}) {
    gm->currentLevelID = w.level;
    gm->FinishGame();
    StartLevel(6);
    GamePlayUI* ui = BaseGamePlay::Find()->ui();
    EXPECT_TRUE(ui->Usable(PropType::Tip));
    EXPECT_EQ(ui->Usable(PropType::Exchange), w.g >= 3);
    Leave();
  }
}

TEST_F(GuideTest, NewSecondMapPointsTheHomePageAtTheMapsWithAPulsingFinger) {
  GameManager* gm = GameManager::instance();
  SettingsStore::SetInt("Help-", 5);
  gm->maxLevelID = 11;  // the first level of map 2
  StartLevel(11);
  harness->Step(0.5f);
  Node* alert = pm->FindOpen("Alert");
  ASSERT_NE(alert, nullptr);
  harness->Step(0.5f);
  ASSERT_TRUE(harness->TapNode(alert->GetBehaviour<Alert>()->okBtn.get()));
  HomeUI* home = HomeUI::Find();
  Node* cover = home->helpCover.get();
  ASSERT_NE(cover, nullptr);
  ASSERT_TRUE(harness->StepUntil([&] { return !gm->gameUI && cover->activeInHierarchy(); }, 2.f));
  HomeHelp* help = cover->GetBehaviour<HomeHelp>();
  ASSERT_NE(help, nullptr);
  Node* finger = help->fingerImage.get();
  ASSERT_NE(finger, nullptr);
  EXPECT_TRUE(help->s.running());

  // Press (0.7 over 0.6 s, pressing picture from 0.2 s), release (picture up at 1.0 s), again.
  struct Sample {
    float at;  // seconds since the cover was shown
    bool pressing;
    float scaleMin, scaleMax;
  };
  float t = 0;
  for (Sample s :
       {Sample{0.1f, false, 0.75f, 1.f}, Sample{0.3f, true, 0.7f, 0.95f}, Sample{0.55f, true, 0.69f, 0.72f},
        Sample{0.9f, true, 0.85f, 1.f}, Sample{1.1f, false, 0.97f, 1.01f}, Sample{1.35f, false, 0.8f, 0.93f},
        Sample{1.5f, true, 0.7f, 0.9f}}) {
    harness->Step(s.at - t);
    t = s.at;
    EXPECT_EQ(finger->picture->sprite, s.pressing ? help->fingerSprite2 : help->fingerSprite1) << s.at;
    EXPECT_GE(finger->scale.x, s.scaleMin) << s.at;
    EXPECT_LE(finger->scale.x, s.scaleMax) << s.at;
  }

  // The copy of the map button hides the cover and opens the maps; the pulse stops, the finger at rest.
  Node* copy = cover->child(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GuideManager::AnyLessonTarget(), copy);
  ASSERT_TRUE(harness->TapNode(copy));
  harness->Step(0.1f);
  EXPECT_FALSE(cover->activeSelf());
  EXPECT_FALSE(help->s.running());
  EXPECT_FLOAT_EQ(finger->scale.x, 1.f);
  EXPECT_NE(pm->FindOpen("Map"), nullptr);
}

// The lessons as a player sees them.
class GuideLookTest : public GuideTest {
 protected:
  GuideLookTest() : GuideTest(true) {}
};

TEST_F(GuideLookTest, LessonOneAndTheRecallLesson) {
  StartLevel(1);
  harness->Step(0.3f);
  Shot("guide_lesson1.png");
  for (int k = 1; k <= 2; ++k)
    ASSERT_TRUE(harness->Tap(kScreen + "/UI/Board/Tiles/LessonTile" + std::to_string(k)));
  harness->Step(0.6f);
  Shot("guide_lesson1_two_tapped.png");
  ASSERT_TRUE(harness->Tap(kScreen + "/UI/Board/Tiles/LessonTile3"));
  harness->Step(1.f);
  Leave();

  SettingsStore::SetInt("Help-", 1);
  StartLevel(2);
  ASSERT_TRUE(TapTile(OpenTiles().front()));
  harness->Step(0.6f);
  ASSERT_TRUE(Helping());
  Shot("guide_lesson_recall.png");
  Leave();

  SettingsStore::SetInt("Help-", 2);
  StartLevel(3);
  harness->Step(0.3f);
  Shot("guide_lesson_tip.png");
  Leave();

  ASSERT_TRUE(HomeHelp::Show());
  harness->Step(0.3f);
  Shot("guide_home_help.png");
}

}  // namespace
}  // namespace tw
