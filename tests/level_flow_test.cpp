// A level from start to end through taps on nodes: win and loss with their events and result screens,
// the star bar, the piggy-bank bonus, the props with their lock, refusals and lessons, the chest
// countdown, the daily slot offer, the new-map notice and the pause button.
#include <algorithm>
#include <set>

#include "core/auto_player.h"
#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/score_progress.h"
#include "platform/localization.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "progression/game_pause.h"
#include "services/event_manager.h"
#include "services/global_config.h"
#include "shell/home/home_ui.h"
#include "shell/home/piggy_bank.h"
#include "shell/home/shop.h"
#include "shell/ui/alert.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"
#include "support/task_reports.h"

namespace tw {
namespace {

// Screens other people build, as plain cards.
const std::set<std::string> kStandIns{"LevelSuccess", "LevelFailed", "GamePause", "AdGridUI",
                                      "PiggyBank",    "FreeCoins",   "Map"};

class LevelFlowTest : public testing::GameTest {
 protected:
  explicit LevelFlowTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    // Level 2: 21 open tiles on one layer, 7 kinds; levels 3 to 5: two layers, 4 kinds; level 5 opens map 2.
    UseSmallLevels(R"([
      {"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":2,"MapID":1,"LevelID":2,"Map":2,"Difficulty":7,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":3,"MapID":1,"LevelID":3,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":4,"MapID":1,"LevelID":4,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":5,"MapID":2,"LevelID":1,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":6,"MapID":2,"LevelID":2,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":7,"MapID":21,"LevelID":30,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0}])");
    // Every prop usable and reported unless a test says otherwise.
    SettingsStore::SetInt("Help-", 5);
    BootToHome();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    pm->instantiate = [this](const std::string& view, Node* parent) -> Node* {
      made.push_back(view);
      if (kStandIns.count(view))
        return Templates::InstantiateJson(Json::parse(R"({ "rect": { "size": [520, 420] },
          "picture": { "sprite": "shape/round_rect_large", "type": "sliced", "color": "@panel" } })"),
                                          view, parent, nullptr);
      return Templates::Instantiate(view, parent);
    };
    // The props' task ids (0..2); cleared triples report theirs (4) too.
    reports.emplace();
    EventManager::ClearSent();
  }
  void TearDown() override {
    GlobalConfig::instance().data.gameConfig = GameConfigModel{};
    GameTest::TearDown();
  }

  void OpenLevel(int level) {
    GameManager* gm = GameManager::instance();
    gm->currentLevelID = level;
    gm->GameStart();
    ASSERT_TRUE(gm->gameUI);
    harness->Step(0.05f);
  }
  void StartLevel(int level) {
    OpenLevel(level);
    ASSERT_TRUE(harness->StepUntil([] { return Play()->started() && !Board()->arriving(); }, 10));
  }
  static BaseGamePlay* Play() { return BaseGamePlay::Find(); }
  static GameBoardBuilder* Board() { return GameBoardBuilder::Find(); }
  static GameBufferManager* Tray() { return GameBufferManager::Find(); }
  static GamePlayUI* UI() { return Play()->ui(); }
  static ScoreProgress* Stars() { return Play()->scoreProgress(); }
  bool TapTile(int tile) { return harness->TapNode(Board()->Item(tile)->node()); }
  bool TapRef(const NodeRef& ref) { return harness->TapNode(ref.get()); }
  // The first open board tile of each of the given kinds.
  std::vector<int> OpenTilesOfKinds(std::initializer_list<int> kinds) {
    std::vector<int> out;
    for (int kind : kinds)
      for (int i : Board()->board.order())
        if (Board()->board.tile(i).id == kind && Board()->board.able(i)) {
          out.push_back(i);
          break;
        }
    return out;
  }
  void PlayToTheEnd() {
    int taps = 0;
    while (Play()->isPlaying && taps < 200) {
      int tile = AutoPlayer::ChooseTile();
      if (tile >= 0) {
        ASSERT_TRUE(TapTile(tile)) << "tile " << tile << " could not be tapped";
        ++taps;
      }
      harness->Step(0.5f);
    }
  }
  UserData& User() { return GameUserData::instance().data; }
  std::string Text(const NodeRef& ref) { return ref ? ref->text->value : "<missing>"; }

  PopUpManager* pm = nullptr;
  std::vector<std::string> made;
  // The prop the open shop offers for coins, or -1.
  int32_t WishType() const {
    Node* open = pm->FindOpen("Shop");
    Shop* shop = open ? open->GetBehaviour<Shop>() : nullptr;
    return shop && shop->coinsPanel->activeSelf() ? shop->wishType : -1;
  }
  std::optional<testing::TaskReports> reports;
  static std::vector<int> PropTasks() {
    return {testing::TaskReports::Of(0), testing::TaskReports::Of(1), testing::TaskReports::Of(2)};
  }
};

TEST_F(LevelFlowTest, WonLevelSendsItsEventsOpensTheWinScreenOnceAndKeepsThreeStars) {
  StartLevel(3);
  ASSERT_NE(Last("level_begin"), nullptr);
  EXPECT_EQ(Last("level_begin")->params["level"], "3");
  EXPECT_EQ(Text(UI()->title), "Level 1-3");
  PlayToTheEnd();
  EXPECT_FALSE(Play()->isPlaying);
  ASSERT_NE(Last("level_completed"), nullptr);
  EXPECT_EQ(Last("level_completed")->params["level"], "3");
  EXPECT_NE(pm->FindOpen("LevelSuccess"), nullptr);
  // Won well within 50 seconds of the first triple.
  EXPECT_LT(Play()->playTime, 50);
  EXPECT_EQ(Stars()->GetSocre(), 3);

  // A loss reported after the win changes nothing.
  size_t sent = EventManager::Sent().size();
  Play()->OnGameOver(false);
  Play()->OnGameOver(true);
  EXPECT_EQ(EventManager::Sent().size(), sent);
  EXPECT_EQ(pm->FindOpen("LevelFailed"), nullptr);
  EXPECT_EQ(std::count(made.begin(), made.end(), "LevelSuccess"), 1);
}

TEST_F(LevelFlowTest, LostLevelSendsLevelFailAndOpensTheLossScreen) {
  StartLevel(2);
  for (int t : OpenTilesOfKinds({1, 2, 3, 4, 5, 6, 7})) ASSERT_TRUE(TapTile(t));
  harness->Step(0.6f);
  EXPECT_FALSE(Play()->isPlaying);
  ASSERT_NE(Last("level_fail"), nullptr);
  EXPECT_EQ(Last("level_fail")->params["level"], "2");
  EXPECT_EQ(Count("level_completed"), 0);
  EXPECT_NE(pm->FindOpen("LevelFailed"), nullptr);
  // Props do nothing on a settled board, not even open the shop.
  int recalls = User().recallCount;
  UI()->PressRecall();
  EXPECT_EQ(User().recallCount, recalls);
  EXPECT_EQ(Tray()->tray.Count(), 7);
}

TEST_F(LevelFlowTest, StarBarDrainsFromTheFirstTripleAndRefills) {
  StartLevel(3);
  ScoreProgress* s = Stars();
  ASSERT_NE(s, nullptr);
  // Before the first triple the stars stand as authored and the bar does not move.
  harness->Step(5.f, 0.1f);
  EXPECT_EQ(s->GetSocre(), 3);
  EXPECT_FLOAT_EQ(s->progress, 1.f);
  s->AddScore();
  EXPECT_FLOAT_EQ(s->progress, 1.f) << "the first triple only starts the bar";
  struct Case {
    float at;  // seconds after the first triple
    int stars;
  };
  float t = 0;
  for (Case c : {Case{49.5f, 3}, Case{50.5f, 3}, Case{51.5f, 2}, Case{100.5f, 2}, Case{101.5f, 1},
                 Case{150.5f, 1}, Case{151.5f, 0}, Case{260.f, 0}}) {
    harness->Step(c.at - t, 0.1f);
    t = c.at;
    EXPECT_EQ(s->GetSocre(), c.stars) << "at " << c.at << " s";
  }
  EXPECT_FLOAT_EQ(s->progress, 0.f);
  EXPECT_FLOAT_EQ(s->progressImg->picture->fillAmount, 0.f);

  // 0.74 -> 0.79 brings the third star back.
  s->progress = 0.74f;
  s->RefreshUI();
  EXPECT_EQ(s->GetSocre(), 2);
  s->AddScore();
  EXPECT_NEAR(s->progress, 0.79f, 1e-5);
  EXPECT_EQ(s->GetSocre(), 3);
  EXPECT_TRUE(s->star3->activeSelf());
}

TEST_F(LevelFlowTest, PiggyBankBonusForFiveTriplesWithinAMinuteAtMostThreeTimes) {
  StartLevel(3);
  BaseGamePlay* play = Play();
  struct Case {
    const char* name;
    std::vector<int32_t> times;
    int bonuses;
  };
  const Case cases[] = {
      {"oldest exactly 60 s old", {10, 20, 30, 40, 70}, 1},
      {"oldest 61 s old", {10, 20, 30, 40, 71}, 0},
      {"the next triple completes it", {10, 20, 30, 40, 71, 72}, 1},
      {"four triples", {1, 2, 3, 4}, 0},
      {"twenty quick triples", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 3},
  };
  for (const Case& c : cases) {
    play->breakTime.clear();
    play->enableTimes = 0;
    int bonuses = 0;
    for (int32_t t : c.times) {
      play->playTime = t;
      int before = QORVCoinsManager::instance().piggyBankCount;
      play->Break({});
      int got = QORVCoinsManager::instance().piggyBankCount - before;
      if (got) {
        ++bonuses;
        EXPECT_GE(got, 30) << c.name;
        EXPECT_LE(got, 59) << c.name;
      }
    }
    EXPECT_EQ(bonuses, c.bonuses) << c.name;
  }
  // The counter on screen follows the pot.
  EXPECT_EQ(Text(UI()->piggyText), std::to_string(QORVCoinsManager::instance().piggyBankCount));
}

TEST_F(LevelFlowTest, SecondCounterRunsFromTheStart) {
  StartLevel(3);
  int32_t at = Play()->playTime;
  EXPECT_GE(at, 1);
  harness->Step(10.f, 0.1f);
  EXPECT_NEAR(Play()->playTime - at, 10, 1);
}

TEST_F(LevelFlowTest, RecallIsLockedForASecondAndRefusalsTakeNothing) {
  StartLevel(2);
  // A recall with an empty tray moves nothing and keeps the stock; it does not lock either.
  ASSERT_TRUE(TapRef(UI()->recallBtn));
  EXPECT_EQ(User().recallCount, 6);
  EXPECT_FALSE(UI()->functionTime);

  auto tiles = OpenTilesOfKinds({1, 2, 3, 4, 5, 6});
  for (int t : tiles) ASSERT_TRUE(TapTile(t));
  harness->Step(0.5f);
  ASSERT_EQ(Tray()->tray.Count(), 6);
  // Two taps within a second recall one tile.
  ASSERT_TRUE(TapRef(UI()->recallBtn));
  ASSERT_TRUE(TapRef(UI()->recallBtn));
  EXPECT_EQ(Tray()->tray.Count(), 5);
  EXPECT_EQ(User().recallCount, 5);
  EXPECT_EQ(Text(UI()->recallFreeText), "5");
  EXPECT_EQ(Count("use_recall"), 1);
  EXPECT_EQ(Last("use_recall")->params["level"], "2");
  EXPECT_EQ(PropTasks(), (std::vector<int>{1, 0, 0}));
  // The lock holds the other props too.
  ASSERT_TRUE(TapRef(UI()->exchangeBtn));
  EXPECT_EQ(User().exchangeCount, 6);
  harness->Step(1.1f);
  EXPECT_FALSE(UI()->functionTime);

  // Five kinds in the tray and one free slot: no triple fits, the tip is refused and kept.
  ASSERT_TRUE(TapTile(tiles[5]));
  harness->Step(0.5f);
  ASSERT_EQ(Tray()->tray.Count(), 6);
  ASSERT_TRUE(TapRef(UI()->tipBtn));
  EXPECT_EQ(User().autoTipCount, 6);
  EXPECT_EQ(Count("use_tip"), 0);
  EXPECT_FALSE(UI()->functionTime);
  EXPECT_EQ(Tray()->tray.Count(), 6);
}

TEST_F(LevelFlowTest, TipCompletesATripleAndExchangeDealsTheBoardAgain) {
  StartLevel(2);
  // Empty tray: three tiles of the kind of the board's last tile.
  int lastKind = Board()->board.tile(Board()->board.order().back()).id;
  ASSERT_TRUE(TapRef(UI()->tipBtn));
  ASSERT_EQ(Tray()->tray.Count(), 3);
  for (auto& s : Tray()->tray.chessList()) EXPECT_EQ(s.id, lastKind);
  EXPECT_EQ(User().autoTipCount, 5);
  EXPECT_EQ(Count("use_tip"), 1);
  harness->Step(1.1f);
  EXPECT_EQ(Tray()->tray.Count(), 0);

  // Tray [A, A]: one more A.
  int kindA = Board()->board.tile(Board()->board.order().front()).id;
  std::vector<int> as;
  for (int i : Board()->board.order())
    if (Board()->board.tile(i).id == kindA && as.size() < 2) as.push_back(i);
  for (int t : as) ASSERT_TRUE(TapTile(t));
  harness->Step(0.5f);
  ASSERT_TRUE(TapRef(UI()->tipBtn));
  EXPECT_EQ(Tray()->tray.Count(), 3);
  harness->Step(1.1f);

  int onBoard = static_cast<int>(Board()->board.order().size());
  ASSERT_TRUE(TapRef(UI()->exchangeBtn));
  EXPECT_TRUE(Board()->arriving());
  EXPECT_EQ(static_cast<int>(Board()->board.order().size()), onBoard);
  EXPECT_EQ(User().exchangeCount, 5);
  EXPECT_EQ(Count("use_exchange"), 1);
  EXPECT_EQ(PropTasks(), (std::vector<int>{0, 2, 1}));
}

// The last tile is on its way to the tray: the board is empty, the level not yet won. A tip would
// press nothing and an exchange would shuffle nothing, so both are refused and cost nothing.
TEST_F(LevelFlowTest, PropsOnAnEmptyBoardBeforeTheWinAreRefused) {
  StartLevel(3);
  int taps = 0;
  while (Board()->board.order().size() > 1 && taps < 100) {
    if (int tile = AutoPlayer::ChooseTile(); tile >= 0) {
      ASSERT_TRUE(TapTile(tile));
      ++taps;
    }
    harness->Step(0.5f);
  }
  ASSERT_EQ(Board()->board.order().size(), 1u);
  ASSERT_TRUE(TapTile(Board()->board.order().front()));
  ASSERT_TRUE(Board()->board.Empty());
  ASSERT_TRUE(Play()->isPlaying);
  const int tips = User().autoTipCount, exchanges = User().exchangeCount;
  ASSERT_TRUE(TapRef(UI()->tipBtn));
  ASSERT_TRUE(TapRef(UI()->exchangeBtn));
  EXPECT_EQ(User().autoTipCount, tips);
  EXPECT_EQ(User().exchangeCount, exchanges);
  EXPECT_EQ(Count("use_tip") + Count("use_exchange"), 0);
  EXPECT_FALSE(UI()->functionTime);
  harness->Step(0.6f);
  EXPECT_FALSE(Play()->isPlaying);
  EXPECT_NE(pm->FindOpen("LevelSuccess"), nullptr);
}

TEST_F(LevelFlowTest, EmptyStockOpensTheShopWithTheWishedProp) {
  GameUserData::instance().data.recallCount = 0;
  GameUserData::instance().data.exchangeCount = 0;
  StartLevel(2);
  EXPECT_FALSE(UI()->recallFreeText->activeSelf());
  EXPECT_TRUE(UI()->recallAddText->activeSelf());
  EXPECT_TRUE(UI()->tipFreeText->activeSelf());
  ASSERT_TRUE(TapRef(UI()->recallBtn));
  EXPECT_NE(pm->FindOpen("Shop"), nullptr);
  EXPECT_EQ(WishType(), static_cast<int32_t>(PropType::Recall));
  ASSERT_NE(Last("prop_none"), nullptr);
  EXPECT_EQ(Last("prop_none")->params["level"], "2");
  CloseShop();
  harness->Step(0.5f);
  ASSERT_TRUE(TapRef(UI()->exchangeBtn));
  EXPECT_EQ(WishType(), static_cast<int32_t>(PropType::Exchange));
  EXPECT_EQ(Count("prop_none"), 2);
  EXPECT_EQ(User().recallCount, 0);

  // Props bought in the shop show at once.
  GameUserData::instance().AddFreeCount(3, 0, 0, 0);
  EXPECT_EQ(Text(UI()->recallFreeText), "3");
  EXPECT_TRUE(UI()->recallFreeText->activeSelf());
  EXPECT_FALSE(UI()->recallAddText->activeSelf());
}

TEST_F(LevelFlowTest, LessonProgressDecidesWhichPropsAreUsableAndReported) {
  struct Case {
    int g;
    bool recall, tip, exchange;
  };
  for (Case c : {Case{0, false, false, false}, Case{1, true, false, false}, Case{2, true, true, false},
                 Case{3, true, true, true}}) {
    SettingsStore::SetInt("Help-", c.g);
    StartLevel(2);
    GamePlayUI* ui = UI();
    bool want[] = {c.recall, c.tip, c.exchange};
    PropType types[] = {PropType::Recall, PropType::Tip, PropType::Exchange};
    NodeRef images[] = {ui->recallBtnImage, ui->tipBtnImage, ui->exchangeBtnImage};
    NodeRef badges[] = {ui->recallFree, ui->tipFree, ui->exchangeFree};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ui->Usable(types[i]), want[i]) << "g " << c.g << " prop " << i;
      EXPECT_EQ(images[i]->picture->sprite == ui->disableSprite, !want[i]) << "g " << c.g;
      EXPECT_EQ(badges[i]->activeSelf(), want[i]) << "g " << c.g;
    }
    // A locked button ignores presses: no prop, no shop.
    if (!c.exchange) {
      ASSERT_TRUE(TapRef(ui->exchangeBtn));
      EXPECT_EQ(User().exchangeCount, 6);
      EXPECT_EQ(pm->FindOpen("Shop"), nullptr);
    }
    GameManager::instance()->PauseBackHome();
    harness->Step(0.1f);
  }

  // The exchange lesson's own use (g 3) is not reported; on a later level (g 4) it is.
  for (int g : {3, 4}) {
    SettingsStore::SetInt("Help-", g);
    EventManager::ClearSent();
    StartLevel(4);
    ASSERT_TRUE(TapRef(UI()->exchangeBtn));
    EXPECT_EQ(Count("use_exchange"), g > 3 ? 1 : 0) << "g " << g;
    GameManager::instance()->PauseBackHome();
    harness->Step(0.1f);
  }
  EXPECT_EQ(User().exchangeCount, 4);
}

TEST_F(LevelFlowTest, ChestCountsDownTenMinutesAfterTheFreeCoins) {
  StartLevel(3);
  GamePlayUI* ui = UI();
  // No key yet: ready at once; the badge waits for a loaded video, and then the press opens the offer.
  ASSERT_TRUE(harness->StepUntil([] { return GamePlayUI::RewardedAdReady(); }, 10.f));
  harness->Step(1.f);
  EXPECT_FALSE(ui->treasureTime->activeSelf());
  EXPECT_TRUE(ui->treasureAdIcon->activeSelf());
  EXPECT_TRUE(ui->treasureAble);
  ASSERT_TRUE(TapRef(ui->treasureBtn));
  EXPECT_NE(pm->FindOpen("FreeCoins"), nullptr);
  CloseFreeCoins();

  ui->ResetTreasureTime();
  EXPECT_EQ(ui->leftTime, 600);
  // The wall clock moves with game time: a second on, 599 whole seconds are left and the chest shows
  // one less, as it counts the second under way.
  harness->Step(1.f);
  EXPECT_TRUE(ui->treasureTime->activeSelf());
  EXPECT_EQ(Text(ui->treasureTimeText), "9:58");
  // A jump of the clock (a phone that slept) shows at the next tick: it is read, not counted.
  WallClock::Advance(60);
  harness->Step(1.f);
  EXPECT_EQ(Text(ui->treasureTimeText), "8:57");
  EXPECT_FALSE(ui->treasureAdIcon->activeSelf());
  // The countdown survives a new level screen: it is stored.
  GameManager::instance()->ResetGame();
  harness->Step(1.1f);
  EXPECT_EQ(Text(UI()->treasureTimeText), "8:55");
  WallClock::Advance(600);
  harness->Step(1.f);
  EXPECT_FALSE(UI()->treasureTime->activeSelf());
  EXPECT_TRUE(UI()->treasureAdIcon->activeSelf());
  EXPECT_LE(UI()->leftTime, 0);
}

TEST_F(LevelFlowTest, DailySlotOfferBeforeTheLevel) {
  GameConfigModel& cfg = GlobalConfig::instance().data.gameConfig;
  cfg.game_preget_grid = true;
  struct Case {
    const char* name;
    int bufferType;
    bool stampToday;
    int countLeft;  // -1: not stored
    bool offered;
  };
  const Case cases[] = {
      {"first time", 1, false, -1, true},         {"video slot", 2, true, 3, true},
      {"slot not offered", 0, false, -1, false},  {"none left today", 1, true, 0, false},
      {"none left yesterday", 1, false, 0, true},
  };
  for (const Case& c : cases) {
    cfg.game_buffer_type = c.bufferType;
    SettingsStore::DeleteKey(BaseGamePlay::dayGridKey);
    SettingsStore::DeleteKey(BaseGamePlay::dayGridCountKey);
    if (c.stampToday) CommonUtil::NoteNewDay(BaseGamePlay::dayGridKey);
    if (!c.stampToday && c.countLeft >= 0) {
      CommonUtil::NoteDatetime(WallClock::Now().AddSeconds(-86400), BaseGamePlay::dayGridKey);
    }
    if (c.countLeft >= 0) SettingsStore::SetInt(BaseGamePlay::dayGridCountKey, c.countLeft);
    EventManager::ClearSent();
    OpenLevel(2);
    EXPECT_EQ(pm->FindOpen("AdGridUI") != nullptr, c.offered) << c.name;
    EXPECT_EQ(Count("show_play_grid"), c.offered ? 1 : 0) << c.name;
    EXPECT_EQ(Play()->started(), !c.offered) << c.name;
    if (c.offered) {
      EXPECT_FALSE(CommonUtil::CheckIsNewDay(BaseGamePlay::dayGridKey)) << c.name;
      if (!c.stampToday) {
        EXPECT_EQ(SettingsStore::GetInt(BaseGamePlay::dayGridCountKey, 0), 5) << c.name;
      }
      // The offer starts the level once the player has chosen; once only.
      Play()->PlayStart();
      Play()->PlayStart();
      EXPECT_TRUE(Play()->started());
      EXPECT_EQ(Count("level_begin"), 1);
      CloseAdGridUI();
    }
    GameManager::instance()->PauseBackHome();
    harness->Step(0.5f);
  }

  // An offer that cannot be opened does not keep the level waiting.
  PopUpManager::UseTemplate<GridAdUnlock>("NoSuchSlotOffer");
  cfg.game_buffer_type = 1;
  SettingsStore::DeleteKey(BaseGamePlay::dayGridKey);
  EventManager::ClearSent();
  OpenLevel(2);
  EXPECT_TRUE(Play()->started());
  EXPECT_EQ(Count("show_play_grid"), 0);
}

TEST_F(LevelFlowTest, NewMapNoticeLeavesTheLevel) {
  GameManager* gm = GameManager::instance();
  auto leaveThroughNotice = [&](int level) {
    StartLevel(level);
    harness->Step(0.5f);
    Node* alert = pm->FindOpen("Alert");
    ASSERT_NE(alert, nullptr);
    Alert* a = alert->GetBehaviour<Alert>();
    EXPECT_EQ(Text(a->alertText), Localization::Get("Unlock New Map"));
    harness->Step(0.5f);
    ASSERT_TRUE(TapRef(a->okBtn));
    harness->Step(0.5f);
    EXPECT_FALSE(gm->gameUI);
    EXPECT_TRUE(gm->homeLayout->activeSelf());
    EXPECT_EQ(Count("level_completed") + Count("level_fail"), 0);
  };
  // Map 2: the home page points at its map button; only the map screen stores the map as seen.
  gm->maxLevelID = 5;
  leaveThroughNotice(5);
  EXPECT_TRUE(HomeUI::Find()->helpCover->activeInHierarchy());
  EXPECT_EQ(std::count(made.begin(), made.end(), "Map"), 0);
  EXPECT_EQ(SettingsStore::GetInt("Max-Map", 1), 1);
  HomeUI::Find()->helpCover->SetActive(false);
  // A later map opens the map screen straight away.
  SettingsStore::SetInt("Max-Map", 2);
  gm->maxLevelID = 7;
  leaveThroughNotice(7);
  EXPECT_EQ(std::count(made.begin(), made.end(), "Map"), 1);
}

TEST_F(LevelFlowTest, PauseAndPiggyButtons) {
  StartLevel(3);
  ASSERT_TRUE(TapRef(UI()->piggyBtn));
  EXPECT_EQ(Count("game_click_piggybank"), 1);
  EXPECT_NE(pm->FindOpen("PiggyBank"), nullptr);
  ClosePiggyBank();
  harness->Step(0.5f);
  ASSERT_TRUE(TapRef(UI()->pauseBtn));
  EXPECT_EQ(Count("game_click_pause"), 1);
  EXPECT_NE(pm->FindOpen("GamePause"), nullptr);
  EXPECT_TRUE(GameManager::instance()->gameUI);
  CloseGamePause();
  harness->Step(0.5f);

  // Without a pause screen the button leads home.
  pm->instantiate = [](const std::string&, Node*) -> Node* { return nullptr; };
  ASSERT_TRUE(TapRef(UI()->pauseBtn));
  harness->Step(0.1f);
  EXPECT_FALSE(GameManager::instance()->gameUI);
  EXPECT_TRUE(GameManager::instance()->homeLayout->activeSelf());
}

class LevelFlowLookTest : public LevelFlowTest {
 protected:
  LevelFlowLookTest() : LevelFlowTest(true) {}
};

TEST_F(LevelFlowLookTest, LevelScreenMidPlayAndWithACard) {
  GameUserData::instance().data.exchangeCount = 0;
  QORVCoinsManager::instance().AddPiggyBank(45);
  StartLevel(3);
  // A few triples cleared and a tile or two waiting in the tray.
  for (int taps = 0; taps < 14;) {
    int tile = AutoPlayer::ChooseTile();
    if (tile >= 0 && TapTile(tile)) ++taps;
    harness->Step(0.5f);
  }
  UI()->ResetTreasureTime();
  harness->Step(6.f, 0.1f);
  Shot("level_mid_play.png");
  ShowAlert(Localization::Get("Unlock New Map"));
  harness->Step(0.6f);
  Shot("level_with_card.png");
}

TEST_F(LevelFlowLookTest, LockedPropsAndTheLongestTitle) {
  SettingsStore::SetInt("Help-", 1);
  StartLevel(7);
  EXPECT_EQ(Text(UI()->title), "Level 21-30");
  Shot("level_locked_props.png");
}

}  // namespace
}  // namespace tw
