// The battle mode through its screens on the stepped clock: the tables, the combo gauge and rate,
// points, the clock and the simulated opponent, a full tray and an emptied board, props and their
// lock, the combo badge, matching with its ticket and shop, the result's award, and whole battles
// played through taps.
#include <algorithm>

#include "core/auto_player.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_progress_manager.h"
#include "modes/battle_game_manager.h"
#include "modes/battle_game_play.h"
#include "modes/battle_game_play_ui.h"
#include "modes/battle_screens.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "services/event_manager.h"
#include "shell/home/home_layout.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// Both readers return a false value and add exactly one message for a bad table. The comparison
// takes in the whole error vector, so a second message for the same fault would fail the test just
// as a missing one would.
TEST(BattleTablesTest, FaultsNameTheTableTheRowAndTheField) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The 10 passed to the reader below is the highest level a map may name, and it appears in the
  // message. The cases 0 and 11 sit just outside both ends of that range. In the case with two
  // rows the good first row does not hide the bad second one, and rows are counted from 1.
  const Case maps[] = {
      {R"({"ID":1})", "battle table Battlemap: not a JSON array of rows"},
      {"[]", "battle table Battlemap: no rows"},
      {R"([{"ID":1}])", "battle table Battlemap: row 1.Mapid: missing"},
      {R"([{"ID":1,"Mapid":"3"}])", "battle table Battlemap: row 1.Mapid: not an integer"},
      {R"([{"ID":1,"Mapid":3,"Map":3}])", "battle table Battlemap: row 1.Map: unknown field"},
      {R"([{"ID":1,"Mapid":3},{"ID":2,"Mapid":0}])",
       "battle table Battlemap: row 2.Mapid: 0 is not a level (1 to 10)"},
      {R"([{"ID":1,"Mapid":11}])", "battle table Battlemap: row 1.Mapid: 11 is not a level (1 to 10)"},
  };
  for (const Case& c : maps) {
    std::vector<std::string> errors;
    EXPECT_FALSE(ReadBattleMapTable(c.text, 10, errors)) << c.text;
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.text;
  }
  // Each row breaks one rule and leaves the other fields valid, so the expected message cannot
  // come from another check. 13 and -1 lie just outside the picture range, on either side.
  const Case ais[] = {
      {"[]", "battle table Aiinfo: no rows"},
      {R"([{"ID":1,"Name":"Ann","Avatar":0}])", "battle table Aiinfo: row 1.Frame: missing"},
      {R"([{"ID":1,"Name":"","Avatar":0,"Frame":0}])", "battle table Aiinfo: row 1.Name: empty"},
      {R"([{"ID":1,"Name":7,"Avatar":0,"Frame":0}])", "battle table Aiinfo: row 1.Name: not a string"},
      {R"([{"ID":1,"Name":"Ann","Avatar":13,"Frame":0}])",
       "battle table Aiinfo: row 1.Avatar: 13 is not a picture (0 to 12)"},
      {R"([{"ID":1,"Name":"Ann","Avatar":0,"Frame":-1}])",
       "battle table Aiinfo: row 1.Frame: -1 is not a picture (0 to 12)"},
      {R"([{"ID":1,"Name":"Ann","Avatar":0,"Frame":0,"Level":3}])",
       "battle table Aiinfo: row 1.Level: unknown field"},
      {R"([3])", "battle table Aiinfo: row 1: not an object"},
  };
  for (const Case& c : ais) {
    std::vector<std::string> errors;
    EXPECT_FALSE(ReadAiInfoTable(c.text, errors)) << c.text;
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.text;
  }
  std::vector<std::string> errors;
  // Avatar 12 is the highest picture allowed, so this row guards against an upper bound that is
  // one too strict.
  auto ok = ReadAiInfoTable(R"([{"ID":4,"Name":"Ann","Avatar":12,"Frame":3}])", errors);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->at(0).Name, "Ann");
  EXPECT_EQ(ok->at(0).Avatar, 12);
}

// Shared ground for the battle tests: a player far enough for battle to be open, booted to the
// home screen, with the battle's task reports collected in tasks and the sent events starting from
// nothing.
class BattleTest : public testing::GameTest {
 protected:
  // Drawing is off unless a derived fixture asks for it; BattleLookTest passes true because it
  // takes pictures.
  explicit BattleTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    // Past level 2-5: battle is open.
    SettingsStore::SetInt("Level-Index", 20);
    BootToHome();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    // Ids 8 and 11 are the ones the battle result reports: 11 for a finished battle and 8 as well
    // for a win. Other ids are dropped so that tests can compare the whole list.
    taskReports = TaskManager::OnReported.Add([this](int32_t id, int32_t count) {
      if (id == 8 || id == 11) tasks.emplace_back(id, count);
    });
    // Clearing after the boot keeps start-up events out of the counts, so Count("battle_begin")
    // can be expected to be exactly 1.
    EventManager::ClearSent();
  }

  static BattleGamePlay* Play() { return SceneRegistry::Find<BattleGamePlay>(); }
  // Gives null while no battle screen exists. Call it again after a reset or a return home, since
  // the screen it was found under is gone by then.
  static BattleGamePlayUI* UI() {
    return Play() ? Play()->node()->GetBehaviourInChildren<BattleGamePlayUI>() : nullptr;
  }
  static GameBoardBuilder* Board() { return GameBoardBuilder::Find(); }
  static GameBufferManager* Tray() { return GameBufferManager::Find(); }
  static std::string Text(const NodeRef& r) { return r && r->text ? r->text->value : std::string("<none>"); }
  static GameUserData& User() { return GameUserData::instance(); }

  // Opens a battle as the matching pop-up does; waits for its board (the intro still runs).
  void OpenBattle() {
    // The game UI is there as soon as GameStart returns, but the board is dealt on later frames.
    // Without the wait a test could reach for a null board or one with no tiles.
    BattleGameManager::instance().GameStart();
    ASSERT_TRUE(GameManager::instance()->gameUI);
    ASSERT_TRUE(harness->StepUntil([] { return Play() && Board() && Board()->TileTotal() > 0; }, 2));
  }
  // Opens a battle and runs its intro: the clock and the opponent are going.
  void StartBattle() {
    OpenBattle();
    ASSERT_TRUE(harness->StepUntil([] { return Play()->going(); }, 3));
  }
  BattleResult* Result() const { return Open<BattleResult>("BattleResult"); }
  BattleMatching* Matching() const { return Open<BattleMatching>("BattleMatching"); }

  PopUpManager* pm = nullptr;
  std::vector<std::pair<int, int>> tasks;
  // Declared after tasks on purpose of lifetime: members are destroyed in reverse order, so the
  // subscription goes before the vector its handler writes to.
  Subscription taskReports;
};

TEST_F(BattleTest, TheShippedTablesLoadAHundredOpponentsAndMapsOfRealLevels) {
  BattleGameManager& m = BattleGameManager::instance();
  ASSERT_TRUE(m.Ready());
  EXPECT_EQ(m.AiCount(), 100);
  for (const ManInfo& ai : m.defAiInfoList) EXPECT_FALSE(ai.Name.empty());
  // Every map has a layout the battle can be dealt from.
  for (const BattleMap& row : m.defMapList)
    EXPECT_TRUE(GameProgressManager::instance().GetBattleLevelData(row.Mapid)) << row.Mapid;
}

// The clock stands at 60 through the intro of about 2 s, drops to 59 as play begins, then loses
// one each second. After 5 + 53.8 = 58.8 s another 58 ticks have passed, which leaves 1, and the
// 59th tick ends the battle. Seconds are shown without a leading zero, hence "0:1" and "0:0".
TEST_F(BattleTest, TheIntroHoldsTheClockThenItShows059AndEndsOnTheTickThatReachesZero) {
  OpenBattle();
  BattleGamePlay* play = Play();
  EXPECT_TRUE(play->isPlaying);
  EXPECT_EQ(Count("battle_begin"), 1);
  EXPECT_EQ(Last("battle_begin")->params.at("level"), BattleGameManager::instance().battleMap);
  harness->Step(1.9f);
  EXPECT_FALSE(play->going());
  EXPECT_EQ(play->leftTime, 60);
  EXPECT_EQ(play->aiScore, 0);
  EXPECT_TRUE(UI()->readyObj->activeSelf());
  ASSERT_TRUE(harness->StepUntil([&] { return play->going(); }, 0.3f));
  harness->Frame();
  EXPECT_FALSE(UI()->readyObj->activeSelf());
  EXPECT_EQ(Text(UI()->Time), "0:59");
  // The opponent scores within five seconds of the start.
  harness->Step(5.f);
  EXPECT_GT(play->aiScore, 0);
  EXPECT_EQ(Text(UI()->aiScore), std::to_string(play->aiScore));
  harness->Step(53.8f);
  EXPECT_EQ(Text(UI()->Time), "0:1");
  EXPECT_TRUE(play->isPlaying);
  EXPECT_EQ(Result(), nullptr);
  ASSERT_TRUE(harness->StepUntil([&] { return !play->isPlaying; }, 0.3f));
  EXPECT_EQ(Text(UI()->Time), "0:0");
  EXPECT_NE(Result(), nullptr);
}

// Over these scripts a triple is worth 100 points at rate 1 and 20 more for each further step:
// 120, 140, 160. Do not carry that line up to the top: it would give 280 at rate 10, where the
// next test expects 300.
TEST_F(BattleTest, TriplesRaiseTheRateByTheGaugeAndScoreByTheRate) {
  // Each script: seconds before each triple, the rate and points after it.
  struct Triple {
    float wait;
    int32_t rate;
    int32_t points;
  };
  struct Case {
    const char* name;
    std::vector<Triple> triples;
  };
  const Case cases[] = {
      {"first triple", {{0, 1, 100}}},
      {"second after 4 s rises", {{0, 1, 100}, {4, 2, 120}}},
      {"second after 5 s does not", {{0, 1, 100}, {5, 1, 100}}},
      // Drained to 0 the rate is 1, not 0: the next triple adds 34, the third in a row rises.
      {"after a full drain", {{0, 1, 100}, {14, 1, 100}, {0.1f, 1, 100}, {0.1f, 2, 120}}},
      {"quick triples climb", {{0, 1, 100}, {0.1f, 2, 120}, {0.1f, 3, 140}, {0.1f, 4, 160}}},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh battle screen for every script.
    if (first) {
      StartBattle();
    } else {
      // A reset replaces the battle screen, so rate, gauge and score start afresh. Play() can be
      // null in between, which is why the condition tests it before asking going().
      BattleGameManager::instance().GameReset();
      ASSERT_TRUE(harness->StepUntil([] { return Play() && Play()->going(); }, 3));
    }
    first = false;
    // Fetched anew for each script, because the pointer from the script before belongs to a screen
    // the reset has removed.
    BattleGamePlay* play = Play();
    int32_t before = 0;
    for (const Triple& t : c.triples) {
      harness->Step(t.wait);
      // Break is called directly to score a triple without tapping tiles, which leaves the wait
      // before it as the one thing that varies.
      play->Break({});
      EXPECT_EQ(play->scoreRate, t.rate);
      // myScore is a running total, so the points of one triple are the difference from the total
      // before it.
      EXPECT_EQ(play->myScore - before, t.points);
      before = play->myScore;
    }
    EXPECT_EQ(Text(UI()->myScore), std::to_string(play->myScore));
    EXPECT_EQ(Text(UI()->rateText), std::to_string(play->scoreRate));
  }
}

TEST_F(BattleTest, AtRateTenEveryRiseKeepsTenRefillsTheGaugeShowsTheBadgeAndScores300) {
  StartBattle();
  BattleGamePlay* play = Play();
  BattleGamePlayUI* ui = UI();
  // Rate and gauge are set by hand, which spares the test the climb from 1 to 10 and makes the
  // drain below start from a known full gauge.
  play->scoreRate = 10;
  play->angerValue = 100;
  for (int i = 0; i < 2; ++i) {
    // This short wait lets the gauge drain a little, so finding it at 100 after the triple shows a
    // refill and not a gauge that stood still.
    harness->Step(0.1f);
    int32_t before = play->myScore;
    play->Break({});
    EXPECT_EQ(play->scoreRate, 10);
    EXPECT_FLOAT_EQ(play->angerValue, 100.f);
    EXPECT_EQ(play->myScore - before, 300);
    EXPECT_TRUE(ui->comboObj->activeSelf());
    // The badge splits the rate into two digits: for 10, num1 holds the "1" and num2 is switched
    // on. For a rate of one digit, such as the 4 in the next test, num2 stays hidden.
    EXPECT_EQ(Text(ui->num1), "1");
    EXPECT_TRUE(ui->num2->activeSelf()) << "10 shows its second digit";
  }
  // A full gauge at rate 10 empties in 4 s (in steps that land exactly on 0); the reset leaves rate 1
  // and an empty fill.
  harness->Step(3.9f);
  // The two checks stand on either side of the 4 s drain. At 3.9 s the rate must still be 10, and
  // at 4.1 s it must have fallen straight to 1, not down to 9.
  EXPECT_EQ(play->scoreRate, 10);
  harness->Step(0.2f);
  EXPECT_EQ(play->scoreRate, 1);
  EXPECT_EQ(Text(ui->rateText), "1");
  EXPECT_FLOAT_EQ(ui->progressImg->picture->fillAmount, 0.f);
}

// Times from the first badge: its tweens end at 0.9 s and its hide is due at 1.1 s. The second
// badge starts at 0.95 s and the check at 1.25 s falls after that first hide, which must not touch
// it. The second hide is due at 0.95 + 0.9 + 0.2 = 2.05 s, and the last check comes at 2.45 s.
TEST_F(BattleTest, ABadgeRisingAgainJustAfterTheLastEndedStaysVisible) {
  StartBattle();
  BattleGamePlayUI* ui = UI();
  ui->ShowCombo(3);
  EXPECT_TRUE(ui->showing);
  harness->Step(0.95f);  // the badge's tweens take 0.9 s
  EXPECT_FALSE(ui->showing);
  EXPECT_TRUE(ui->comboObj->activeSelf());
  ui->ShowCombo(4);  // within the 0.2 s hide delay
  harness->Step(0.3f);
  EXPECT_TRUE(ui->comboObj->activeSelf()) << "the first hide was skipped";
  EXPECT_EQ(Text(ui->num1), "4");
  EXPECT_FALSE(ui->num2->activeSelf());
  harness->Step(1.2f);
  EXPECT_FALSE(ui->comboObj->activeSelf()) << "the second badge hides in its turn";
}

TEST_F(BattleTest, AFullTrayGivesTwoTilesBackAndAnEmptiedBoardIsDealtAgain) {
  // A deal of its own, whatever the start-up drew before: one with seven open tiles that make no
  // triple.
  Random::Seed(1);
  StartBattle();
  BattleGamePlay* play = Play();
  GameBoardBuilder* board = Board();
  GameBufferManager* tray = Tray();
  // Open tiles of kinds the tray holds fewer than two of, until it is full and cannot clear.
  for (int n = 0; n < tray->tray.maxCount(); ++n) {
    int pick = -1;
    for (int i : board->board.order())
      if (board->board.able(i) && tray->tray.KindCount(board->board.tile(i).id) < 2) {
        pick = i;
        break;
      }
    ASSERT_GE(pick, 0) << "no open tile that keeps the tray without a triple";
    ASSERT_TRUE(harness->TapNode(board->Item(pick)->node()));
    // Waits for the tile to land before the next choice, so that KindCount and the open tiles
    // reflect a settled tray and board.
    harness->Step(0.6f);
  }
  harness->Step(1.f);
  // In battle a full tray does not end the game as it does on a normal level. Two tiles go back,
  // so a tray of seven ends with five, and the player loses time but not the battle.
  EXPECT_EQ(tray->tray.Count(), tray->tray.maxCount() - 2);
  EXPECT_TRUE(play->isPlaying);
  int left = play->leftTime;
  harness->Step(2.f);
  EXPECT_LT(play->leftTime, left) << "the clock runs on";

  int total = board->TileTotal();
  // Calling the win handler directly stands for clearing the last tile. Battle answers by dealing
  // the same layout again, with isPlaying still true, since the clock and not the board decides
  // when it ends.
  play->OnGameOver(true);
  EXPECT_EQ(board->TileTotal(), total) << "the same layout again";
  EXPECT_FALSE(board->board.Empty());
  EXPECT_TRUE(play->isPlaying);
}

TEST_F(BattleTest, PropsWaitOutTheirLockAndAPropAtZeroOpensTheShop) {
  StartBattle();
  BattleGamePlayUI* ui = UI();
  GameUserData& user = User();
  int32_t exchanges = user.data.exchangeCount;
  ASSERT_GT(exchanges, 0);
  ASSERT_TRUE(harness->TapNode(ui->exchangeBtn.get()));
  harness->Frame();
  EXPECT_EQ(user.data.exchangeCount, exchanges - 1);
  EXPECT_TRUE(ui->functionTime);
  // The second press comes one frame after the first, well inside the lock, so it must not cost
  // another exchange. By 1.05 s after that the lock has to be over.
  ASSERT_TRUE(harness->TapNode(ui->exchangeBtn.get()));
  harness->Frame();
  EXPECT_EQ(user.data.exchangeCount, exchanges - 1) << "pressed during the lock";
  harness->Step(1.05f);
  EXPECT_FALSE(ui->functionTime);
  // A recall with an empty tray does nothing and does not lock.
  int32_t recalls = user.data.recallCount;
  ASSERT_TRUE(harness->TapNode(ui->recallBtn.get()));
  harness->Frame();
  EXPECT_EQ(user.data.recallCount, recalls);
  EXPECT_FALSE(ui->functionTime);
  // No battle prop reports an event.
  EXPECT_EQ(Count("use_exchange"), 0);

  // The coins shop is another screen; a plain card stands in for it.
  pm->instantiate = [](const std::string& view, Node* parent) -> Node* {
    if (view != "Shop") return Templates::Instantiate(view, parent);
    return Templates::InstantiateJson(Json::parse(R"({ "rect": { "size": [520, 420] } })"), view, parent,
                                      nullptr);
  };
  user.data.autoTipCount = 0;
  // The count was changed behind the screen's back, so the button has to be refreshed before its
  // label can switch from the free count to the add sign.
  ui->RefreshUI();
  EXPECT_FALSE(ui->tipFreeText->activeSelf());
  EXPECT_TRUE(ui->tipAddText->activeSelf());
  ASSERT_TRUE(harness->TapNode(ui->tipBtn.get()));
  harness->Frame();
  EXPECT_NE(pm->FindOpen("Shop"), nullptr);
  // Opening the shop spends nothing: the count stays at 0 and does not go to -1.
  EXPECT_EQ(user.data.autoTipCount, 0);
}

// The award is 50 * my / ai, rounded down: 1999 against 3000 gives 33.3 and books 33. The event's
// level is the player's score in whole hundreds, so 1999 sends 19. Equal scores count as a win.
// With an opponent at 0 the divisor is 100, so 500 points earn 50 * 500 / 100 = 250.
TEST_F(BattleTest, TheAwardIsFiftyTimesTheScoreRatioBookedWithItsEventsAndTasks) {
  struct Case {
    int32_t my, ai;
    bool won;
    int32_t award;
    int level;
  };
  const Case cases[] = {
      {1000, 2000, false, 25, 10},
      {2000, 1000, true, 100, 20},
      {1500, 1500, true, 50, 15},
      {0, 1000, false, 0, 0},
      {1999, 3000, false, 33, 19},
      // An opponent without points counts as one triple's 100: finite, never undefined.
      {500, 0, true, 250, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.my) + " vs " + std::to_string(c.ai));
    EXPECT_EQ(BattleResult::Award(c.my, c.ai), c.award);
    int32_t before = User().data.battleInfo.rankScore;
    tasks.clear();
    EventManager::ClearSent();
    // Showing the result is what books it: trophies, event and tasks are checked before any button
    // is pressed. Showing it twice for one battle would therefore pay twice.
    ShowBattleResult(c.my, c.ai);
    BattleResult* r = Result();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->winHead->activeSelf(), c.won);
    EXPECT_EQ(r->failedHead->activeSelf(), !c.won);
    // The label reads the new total first and this battle's award in brackets, so 25 on top of 100
    // shows as "125(25)".
    EXPECT_EQ(Text(r->rankScore), std::to_string(before + c.award) + "(" + std::to_string(c.award) + ")");
    EXPECT_EQ(Text(r->myScoreText), std::to_string(c.my));
    EXPECT_EQ(Text(r->aiScoreText), std::to_string(c.ai));
    EXPECT_EQ(User().data.battleInfo.rankScore, before + c.award);
    const TrackedEvent* e = Last(c.won ? "battle_win" : "battle_lose");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->params.at("level"), c.level);
    EXPECT_EQ(Count(c.won ? "battle_lose" : "battle_win"), 0);
    // A win reports task 8 and then task 11, a loss 11 alone. The vectors are compared in order,
    // so changing the order of the reports fails here too.
    auto want =
        c.won ? std::vector<std::pair<int, int>>{{8, 1}, {11, 1}} : std::vector<std::pair<int, int>>{{11, 1}};
    EXPECT_EQ(tasks, want);
    // The pop-up must be closed and gone before the next case, otherwise Result() could hand back
    // the old one.
    ASSERT_TRUE(harness->TapNode(r->closeBtn.get()));
    harness->Step(0.5f);
    EXPECT_EQ(Result(), nullptr);
  }
}

TEST_F(BattleTest, PlayWithoutATicketOpensTheShopWhichSellsOneForExactly200Coins) {
  User().data.battleInfo.battleTicket = 0;
  QORVCoinsManager& coins = QORVCoinsManager::instance();
  // Emptying the purse first makes the balance exact whatever the player starts with. 199 is one
  // coin short of the price, and the single coin added later brings it to exactly 200, which shows
  // that the price itself is enough.
  coins.RemoveCoins(coins.Coins());
  coins.AddCoins(199);
  ShowBattleMatching();
  BattleMatching* m = Matching();
  ASSERT_NE(m, nullptr);
  harness->Step(0.5f);
  EXPECT_EQ(Text(m->ticketText), "0");
  ASSERT_TRUE(harness->TapNode(m->playBtn.get()));
  harness->Step(0.5f);
  Node* shop = pm->FindOpen("BattleBuyTicket");
  ASSERT_NE(shop, nullptr);
  BattleTicket* t = shop->GetBehaviour<BattleTicket>();
  testing::LogCapture log;
  ASSERT_TRUE(harness->TapNode(t->buyBtn.get()));
  harness->Frame();
  EXPECT_EQ(coins.Coins(), 199) << "too few coins: nothing changes";
  EXPECT_EQ(User().data.battleInfo.battleTicket, 0);
  EXPECT_NE(pm->FindOpen("BattleBuyTicket"), nullptr);
  coins.AddCoins(1);
  ASSERT_TRUE(harness->TapNode(t->buyBtn.get()));
  harness->Step(0.5f);
  EXPECT_EQ(coins.Coins(), 0);
  EXPECT_EQ(User().data.battleInfo.battleTicket, 1);
  EXPECT_EQ(Count("battle_purchase_ticket"), 1);
  EXPECT_EQ(pm->FindOpen("BattleBuyTicket"), nullptr);
  EXPECT_EQ(Text(m->ticketText), "1") << "the matching pop-up heard of the ticket";
}

TEST_F(BattleTest, PlaySpendsATicketHidesTheCloseControlCountsSecondsAndOpensTheBattle) {
  int32_t tickets = User().data.battleInfo.battleTicket;
  ASSERT_GT(tickets, 0);
  ShowBattleMatching();
  BattleMatching* m = Matching();
  ASSERT_NE(m, nullptr);
  harness->Step(0.5f);
  ASSERT_TRUE(harness->TapNode(m->playBtn.get()));
  harness->Frame();
  // The ticket is taken at the press, not when the battle opens. That is why the close control has
  // to vanish in the same frame.
  EXPECT_EQ(User().data.battleInfo.battleTicket, tickets - 1);
  EXPECT_FALSE(m->closeBtn->activeSelf()) << "nothing refunds the ticket";
  EXPECT_EQ(Text(m->timeTitle), "0S");
  harness->Step(0.5f);
  EXPECT_TRUE(m->view2->activeSelf());
  EXPECT_FALSE(m->view1->activeSelf());
  EXPECT_FALSE(m->playBtn->activeInHierarchy());
  // The counter climbs by one each second until the wait (1 to 6 s) opens the battle.
  std::vector<std::string> shown{"0S"};
  ASSERT_TRUE(harness->StepUntil(
      [&] {
        // Asked first because the matching pop-up closes once the battle opens, and m must not be
        // read after that.
        if (Play()) return true;
        if (Text(m->timeTitle) != shown.back()) shown.push_back(Text(m->timeTitle));
        return false;
      },
      6.f));
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], std::to_string(i) + "S");
  EXPECT_LE(shown.size(), 6u);
  EXPECT_TRUE(harness->StepUntil([this] { return Matching() == nullptr; }, 1.f)) << "the pop-up closed";
  EXPECT_EQ(GameManager::currentGameType, GameType::battle);
  EXPECT_FALSE(GameManager::instance()->homeLayout->activeSelf());
  EXPECT_EQ(User().data.battleInfo.battleTicket, tickets - 1) << "one ticket per battle";
}

TEST_F(BattleTest, TheOpponentsWaitAndTheClockDieWithTheBattleScreen) {
  StartBattle();
  harness->Step(3.f);
  BattleGameManager::instance().GameBack();
  harness->Frame();
  EXPECT_EQ(Play(), nullptr);
  EXPECT_TRUE(GameManager::instance()->homeLayout->activeSelf());
  // Nothing of the battle runs on: no result, no late points (ASan would see a touch of the gone screen).
  harness->Step(70.f);
  EXPECT_EQ(Result(), nullptr);
}

class BattleRunTest : public BattleTest {};

TEST_F(BattleRunTest, ABattleThroughTapsFromTheBattlePageToTheResultAndHome) {
  HomeLayout* home = HomeLayout::Find();
  ASSERT_NE(home, nullptr);
  // Index 3 is the battle page of the home layout.
  home->PressToIndex(3);
  harness->Step(0.5f);
  BattleUI* page = home->Page(3)->GetBehaviourInChildren<BattleUI>();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->cover->activeSelf()) << "open past 2-5";
  ASSERT_TRUE(harness->TapNode(page->battleBtn.get()));
  harness->Step(0.5f);
  EXPECT_EQ(Count("click_showndown"), 1);
  BattleMatching* m = Matching();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(harness->TapNode(m->playBtn.get()));
  // The limit of 7 s leaves room for the longest matching wait of 6 s.
  ASSERT_TRUE(harness->StepUntil([] { return Play() != nullptr; }, 7.f));
  EXPECT_EQ(Text(page->ticket), std::to_string(User().data.battleInfo.battleTicket));

  // The bot taps tiles through the input routing until the result covers the board.
  AutoPlayer* bot = AutoPlayer::instance();
  ASSERT_NE(bot, nullptr);
  // Read before the battle ends, because the result adds the award to the trophies as it opens.
  int32_t trophies = User().data.battleInfo.rankScore;
  std::vector<std::string> ended;
  // The handler writes to the local vector by reference. The subscription is declared after that
  // vector, so it is destroyed first.
  auto sub = BattleGamePlay::OnBattleEnded.Add([&](bool won, int32_t my, int32_t ai) {
    ended.push_back((won ? "won " : "lost ") + std::to_string(my) + " vs " + std::to_string(ai));
  });
  ASSERT_TRUE(harness->StepUntil([this] { return Result() != nullptr; }, 70.f));
  // The end must be announced exactly once, even though the bot is still tapping as the clock runs
  // out.
  ASSERT_EQ(ended.size(), 1u);
  BattleGamePlay* play = Play();
  EXPECT_EQ(ended[0], "won " + std::to_string(play->myScore) + " vs " + std::to_string(play->aiScore));
  EXPECT_GT(play->myScore, play->aiScore) << "a bot that clears triples steadily beats the opponent";
  EXPECT_EQ(User().data.battleInfo.rankScore, trophies + BattleResult::Award(play->myScore, play->aiScore));
  // The bot is removed before the result is used, so that none of its taps can mix with the test's
  // own.
  bot->node()->Destroy();
  harness->Frame();
  ASSERT_TRUE(harness->TapNode(Result()->closeBtn.get()));
  harness->Step(0.6f);
  EXPECT_EQ(Play(), nullptr);
  EXPECT_EQ(Result(), nullptr);
  EXPECT_TRUE(GameManager::instance()->homeLayout->activeSelf());
}

// No tile is tapped, so the score stays 0 while the opponent's grows. The award is then 50 * 0 /
// ai = 0 and the level sent is 0, yet task 11 still counts the battle as played.
TEST_F(BattleRunTest, AnIdleBattleIsLostEarnsNothingAndPlayAgainOpensMatching) {
  StartBattle();
  ASSERT_TRUE(harness->StepUntil([this] { return Result() != nullptr; }, 61.f));
  BattleResult* r = Result();
  EXPECT_TRUE(r->failedHead->activeSelf());
  EXPECT_EQ(Text(r->rankScore), "0(0)");
  EXPECT_EQ(Last("battle_lose")->params.at("level"), 0);
  EXPECT_EQ(tasks, (std::vector<std::pair<int, int>>{{11, 1}}));
  // The opponent's wait under way at the end still adds its points on the screen, once.
  int32_t shown = Play()->aiScore;
  // The opponent waits at most 5 s between scores, so 5.1 s lets the wait under way finish. The
  // battle screen still exists behind the result, which makes reading aiScore valid here.
  harness->Step(5.1f);
  EXPECT_GE(Play()->aiScore, shown);
  ASSERT_TRUE(harness->TapNode(r->continueBtn.get()));
  harness->Step(0.6f);
  EXPECT_EQ(Play(), nullptr);
  EXPECT_NE(Matching(), nullptr);
}

TEST_F(BattleTest, ALockedPageTellsWhereItOpensAndBreaksOpenWhenTheLevelIsReached) {
  GameManager* gm = GameManager::instance();
  // The fixture boots past the unlock level, so the page is already open. The level is lowered and
  // the cover put back by hand to recreate a locked page, which the refresh must then leave locked
  // at exactly 15.
  gm->maxLevelID = 15;
  HomeLayout* home = HomeLayout::Find();
  BattleUI* page = home->Page(3)->GetBehaviourInChildren<BattleUI>();
  page->cover->SetActive(true);
  page->RefreshPartyUI();
  EXPECT_TRUE(page->cover->activeSelf()) << "level 2-5 is 15; battle opens above it";
  testing::LogCapture log;
  // Called directly, not through a tap, so the check on the level inside PressBattle is what stops
  // the matching pop-up and the click event.
  page->PressBattle();
  EXPECT_EQ(Matching(), nullptr);
  EXPECT_EQ(Count("click_showndown"), 0);
  gm->maxLevelID = 16;
  // The unlock plays on fakeCover. After 1.6 s its lock shows another picture, and by 2.7 s in
  // total both covers are hidden and the page can be used.
  page->UnlockAnima();
  EXPECT_TRUE(page->fakeCover->activeSelf());
  harness->Step(1.6f);
  EXPECT_EQ(page->fakeCover->Find("Lock")->picture->sprite, "emoji/1F513");
  harness->Step(1.1f);
  EXPECT_FALSE(page->fakeCover->activeSelf());
  EXPECT_FALSE(page->cover->activeSelf());
}

// The same set-up with drawing switched on, for tests that save pictures of the screens.
class BattleLookTest : public BattleTest {
 protected:
  BattleLookTest() : BattleTest(true) {}
};

TEST_F(BattleLookTest, TheBattlePageMatchingMidPlayTheBadgeAndTheResult) {
  HomeLayout* home = HomeLayout::Find();
  home->PressToIndex(3);
  harness->Step(0.5f);
  Shot("battle_page.png");
  ShowBattleMatching();
  harness->Step(0.5f);
  Shot("matching_ready.png");
  ASSERT_TRUE(harness->TapNode(Matching()->playBtn.get()));
  harness->Step(1.2f);
  // The wait can be as short as 1 s, so after 1.2 s the battle may already have opened. The
  // picture is then skipped and the test goes on.
  if (Matching()) Shot("matching_search.png");
  ASSERT_TRUE(harness->StepUntil([] { return Play() != nullptr; }, 6.f));
  harness->Step(0.8f);
  Shot("battle_intro.png");
  // The bot plays for a while: both sides have points, the rate has climbed.
  AutoPlayer* bot = AutoPlayer::instance();
  ASSERT_NE(bot, nullptr);
  ASSERT_TRUE(harness->StepUntil([] { return Play()->scoreRate >= 3 && Play()->aiScore > 0; }, 40.f));
  BattleGamePlay* play = Play();
  EXPECT_NE(Text(UI()->myScore), "0");
  EXPECT_NE(Text(UI()->aiScore), "0");
  // The badge is raised by hand because a real one may have faded by this frame. 0.35 s later it
  // is still within its 0.9 s of tweens and so appears in the picture.
  UI()->ShowCombo(play->scoreRate);
  harness->Step(0.35f);
  Shot("battle_mid_play.png");
  ASSERT_TRUE(harness->StepUntil([this] { return Result() != nullptr; }, 60.f));
  bot->node()->Destroy();
  harness->Step(0.6f);
  Shot("battle_result_won.png");
  ASSERT_TRUE(harness->TapNode(Result()->closeBtn.get()));
  harness->Step(0.6f);
  // The result can be shown from home with given scores, so the losing look needs no second
  // battle.
  ShowBattleResult(1000, 2000);
  harness->Step(0.6f);
  Shot("battle_result_lost.png");
}

// Built on GameTest and not on BattleTest, whose SetUp boots the game. The broken tables have to
// be on disk before that boot.
class BattleBrokenTableTest : public testing::GameTest {};

TEST_F(BattleBrokenTableTest, ARefusedTableIsLoggedRowByRowAndOpensNoBattle) {
  // Two levels make 2 the highest Mapid allowed. Row 1 of the map table below names level 2 and
  // passes; row 2 names 9 and is refused.
  UseSmallLevels(R"([
      {"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":2,"MapID":1,"LevelID":2,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0}])");
  std::string battle = dir.path() + "/data/Battle";
  std::filesystem::create_directories(battle);
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // before BootToHome can read them.
  std::ofstream(battle + "/Battlemap.json") << R"([{"ID":1,"Mapid":2},{"ID":2,"Mapid":9}])";
  std::ofstream(battle + "/Aiinfo.json") << R"([{"ID":1,"Name":"Ann","Avatar":0,"Frame":0}])";
  // The table may be read at boot (the leaderboard asks for the opponents) or at the first battle.
  testing::LogCapture log;
  BootToHome();
  BattleGameManager& m = BattleGameManager::instance();
  EXPECT_FALSE(m.Ready()) << "one bad row refuses the whole table";
  // The tables are judged separately: the opponents' table still loads its one row, while Ready()
  // needs both.
  EXPECT_EQ(m.AiCount(), 1);
  m.GameStart();
  EXPECT_FALSE(GameManager::instance()->gameUI);
  auto logged = [&log](const std::string& line) {
    return std::count(log.errors.begin(), log.errors.end(), line);
  };
  // A count of exactly 1 also shows that the fault is not logged again when GameStart asks for the
  // tables after the boot.
  EXPECT_EQ(logged("battle table Battlemap: row 2.Mapid: 9 is not a level (1 to 2)"), 1);
  EXPECT_EQ(logged("battle cannot start: its tables are missing or refused"), 1);
}

}  // namespace
}  // namespace tw
