// The party hub and the quick match, through taps on the stepped clock with the injected wall clock.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/auto_player.h"
#include "modes/fast_eliminate.h"
#include "modes/party_bot.h"
#include "modes/party_manager.h"
#include "modes/party_ui.h"
#include "platform/ads_sandbox.h"
#include "platform/localization.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "progression/treasure.h"
#include "services/event_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/alert.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

using Ending = FastEliminateManager::Ending;

// 21 open tiles in 7 columns of 3: board order runs down each column, so column c is kind c + 1.
std::vector<FastTilePlace> SevenColumns() {
  std::vector<FastTilePlace> out;
  for (int c = 0; c < 7; ++c)
    for (int r = 0; r < 3; ++r) out.push_back({c * 110 - 330, r * 110, 0});
  return out;
}

const std::vector<std::string> kSeven = {"emoji/1F34E", "emoji/1F338", "emoji/1F381", "emoji/1F389",
                                         "emoji/1F3A8", "emoji/1F4A1", "emoji/1F3C6"};

class PartyTest : public testing::GameTest {
 protected:
  explicit PartyTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    InstallTestAds(1);
    SettingsStore::SetInt("Help-", 5);
    BootToHome();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    GameManager::instance()->maxLevelID = 30;
    taskReports = TaskManager::OnReported.Add([this](int32_t id, int32_t count) {
      if (id == 9) quickTasks += count;
    });
    ended = FastEliminateManager::OnGameEnded.Add([this](int32_t pot) { pots.push_back(pot); });
    EventManager::ClearSent();
  }
  void TearDown() override {
    FastEliminateManager::designOverride.clear();
    FastEliminateManager::spriteOverride.clear();
    ended = {};
    GameTest::TearDown();
  }

  static FastEliminateManager* Game() { return FastEliminateManager::Find(); }
  static FastBufferManager* Tray() { return FastBufferManager::Find(); }
  static PartyManager& Party() { return PartyManager::instance(); }
  static int32_t Coins() { return QORVCoinsManager::instance().currentCoins; }
  static std::string Text(const NodeRef& ref) { return ref && ref->text ? ref->text->value : "<missing>"; }

  // Opens the quick match on this board and waits for the fly-in to end.
  void OpenMatch(std::vector<FastTilePlace> design, std::vector<std::string> sprites = kSeven) {
    FastEliminateManager::designOverride = std::move(design);
    FastEliminateManager::spriteOverride = std::move(sprites);
    ShowFastEliminate();
    ASSERT_TRUE(harness->StepUntil([] { return Game() && Game()->endAnima; }, 5.f));
    board = Game()->allChess;
  }
  // Collects the party reward pop-up once (it pays on collect) and lets it close the match.
  void Collect() { CollectReward("the ending shows the pot"); }
  // Taps tiles by board index, one frame apart, and lets every move end.
  void TapTiles(std::initializer_list<int> tiles, float settle = 0.5f) {
    for (int i : tiles) ASSERT_TRUE(harness->TapNode(board[static_cast<size_t>(i)]->node())) << "tile " << i;
    harness->Step(settle);
  }
  std::vector<int32_t> TrayKinds() const {
    std::vector<int32_t> out;
    for (FastChessItem* c : Tray()->chessList) out.push_back(c->id);
    return out;
  }
  PartyUI* OpenHub() {
    ShowPartyUI();
    harness->Step(0.5f);
    Node* n = pm->FindOpen("PartyUI");
    return n ? n->GetBehaviour<PartyUI>() : nullptr;
  }

  PopUpManager* pm = nullptr;
  std::vector<FastChessItem*> board;
  std::vector<int32_t> pots;
  int quickTasks = 0;
  Subscription taskReports;
  Subscription ended;
};

TEST_F(PartyTest, BoardIsOrderedByLayerThenXThenHigherFirstAndDealsKindsInTriples) {
  // Given out of order; two tiles share x = 0 in layer 0.
  OpenMatch({{400, 0, 0},
             {50, 50, 1},
             {0, 0, 0},
             {-200, 300, 1},
             {300, 0, 0},
             {0, 100, 0},
             {350, 50, 1},
             {-100, 0, 0},
             {200, 0, 0}},
            {"emoji/1F34E", "emoji/1F338"});
  std::vector<std::array<int, 3>> places;
  std::vector<int32_t> kinds;
  for (FastChessItem* c : board) {
    places.push_back(
        {static_cast<int>(c->node()->position.x), static_cast<int>(c->node()->position.y), c->layoutIndex});
    kinds.push_back(c->id);
  }
  EXPECT_EQ(places, (std::vector<std::array<int, 3>>{{-100, 0, 0},
                                                     {0, 100, 0},
                                                     {0, 0, 0},
                                                     {200, 0, 0},
                                                     {300, 0, 0},
                                                     {400, 0, 0},
                                                     {-200, 300, 1},
                                                     {50, 50, 1},
                                                     {350, 50, 1}}));
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 1, 1, 1}));
  // Drawn in board order: higher layers over lower ones.
  Node* parent = board[0]->node()->parent();
  std::vector<FastChessItem*> drawn;
  for (size_t i = 0; i < parent->childCount(); ++i)
    if (auto* c = parent->child(i)->GetBehaviour<FastChessItem>()) drawn.push_back(c);
  EXPECT_EQ(drawn, board);
  // Once landed, the upper tiles cover what lies beneath them; a tap uncovers the tiles under it.
  std::vector<bool> able;
  for (FastChessItem* c : board) able.push_back(c->able);
  EXPECT_EQ(able, (std::vector<bool>{true, false, false, true, false, false, true, true, true}));
  TapTiles({7});
  EXPECT_TRUE(board[1]->able);
  EXPECT_TRUE(board[2]->able);
  EXPECT_FALSE(board[4]->able);
}

TEST_F(PartyTest, CoversFollowTheTilesWhileTheyFlyIn) {
  FastEliminateManager::designOverride = {{0, 0, 0}, {50, 50, 1}, {300, 0, 0}};
  FastEliminateManager::spriteOverride = kSeven;
  ShowFastEliminate();
  // Layer 0 lands alone first: open. Layer 1 follows a tenth of a second later and covers it.
  ASSERT_TRUE(harness->StepUntil(
      [] { return Game() && Game()->allChess.size() == 3 && Game()->allChess[1]->node()->activeSelf(); },
      2.f));
  FastChessItem* low = Game()->allChess[0];
  FastChessItem* high = Game()->allChess[2];
  EXPECT_FALSE(high->node()->activeSelf());
  EXPECT_TRUE(low->able);
  ASSERT_TRUE(harness->StepUntil([&] { return !low->able; }, 1.f));
  EXPECT_FALSE(Game()->endAnima);
  ASSERT_TRUE(harness->StepUntil([] { return Game()->endAnima; }, 2.f));
}

TEST_F(PartyTest, ShippedBoardIsATilesMultipleOfThreeInsideTheScreenAboveTheTray) {
  ShowFastEliminate();
  ASSERT_TRUE(harness->StepUntil([] { return Game() && Game()->endAnima; }, 5.f));
  const auto& tiles = Game()->allChess;
  ASSERT_EQ(tiles.size(), FastEliminateManager::Design().size());
  EXPECT_EQ(tiles.size() % 3, 0u);
  Node* tray = Game()->node()->Find("Tray/Frame");
  Node* bar = Game()->node()->Find("Top/Bar");
  ASSERT_TRUE(tray && bar);
  float trayTop = harness->ScreenPointOf(tray).y - tray->RectSize().y * tray->scale.y / 2;
  float barBottom = harness->ScreenPointOf(bar).y + bar->RectSize().y / 2;
  float half = 50 * tiles[0]->node()->parent()->scale.x;
  for (FastChessItem* c : tiles) {
    Vec2 p = harness->ScreenPointOf(c->node());
    EXPECT_GT(p.x - half, 0.f);
    EXPECT_LT(p.x + half, 720.f);
    EXPECT_GT(p.y - half, barBottom);
    EXPECT_LT(p.y + half, trayTop);
  }
}

TEST_F(PartyTest, TrayInsertsBesideItsKindAndTheFirstTripleStartsTheBarAndCountsThePlay) {
  OpenMatch(SevenColumns());
  ASSERT_EQ(Party().fastTimes, 3);
  TapTiles({0, 3});
  TapTiles({1});  // beside the other 1, the 2 moves one slot on
  EXPECT_EQ(TrayKinds(), (std::vector<int32_t>{1, 1, 2}));
  EXPECT_FALSE(Game()->timeRunning());
  EXPECT_EQ(Party().fastTimes, 3);
  TapTiles({2});
  EXPECT_EQ(TrayKinds(), (std::vector<int32_t>{2}));
  EXPECT_EQ(Game()->collectedCoins, 3);
  EXPECT_EQ(Text(Game()->coinNum), "3");
  EXPECT_TRUE(Game()->timeRunning());
  EXPECT_EQ(Party().fastTimes, 2);
  EXPECT_EQ(Party().totalPlayTimes, 1);
  EXPECT_EQ(quickTasks, 1);
  // The bar empties at constant speed over 60 seconds; a later triple counts only coins.
  harness->Step(30.f);
  EXPECT_NEAR(Game()->timeFill(), 0.5f, 0.02f);
  TapTiles({4, 5});
  EXPECT_EQ(Game()->collectedCoins, 6);
  EXPECT_EQ(Party().fastTimes, 2);
  EXPECT_EQ(Party().totalPlayTimes, 1);
  EXPECT_EQ(quickTasks, 1);
  EXPECT_FALSE(Game()->isGameOver);
}

TEST_F(PartyTest, EachEndingPaysThePotOnce) {
  struct Case {
    const char* name;
    std::vector<int> taps;
    float wait;
    Ending ending;
    int32_t pot;
  };
  // Columns 1 to 6 one tile each and a second 2: seven tiles and no triple.
  const std::vector<Case> cases = {
      {"board emptied",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       0.f,
       Ending::BoardEmpty,
       21},
      {"bar ran out", {0, 1, 2}, 61.f, Ending::TimeUp, 3},
      {"tray overflowed", {0, 1, 2, 3, 6, 9, 12, 15, 18, 4}, 0.f, Ending::TrayFull, 3},
      // Without a triple the bar never starts: only the tray can end it, and the play stays free.
      {"tray overflowed before any triple", {0, 3, 6, 9, 12, 15, 18}, 0.f, Ending::TrayFull, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pots.clear();
    OpenMatch(SevenColumns());
    int32_t before = Coins(), left = Party().fastTimes;
    // One tap at a time, each landing before the next, as in play.
    for (int i : c.taps) TapTiles({i});
    harness->Step(c.wait);
    EXPECT_TRUE(Game()->isGameOver);
    EXPECT_EQ(Game()->ending, c.ending);
    EXPECT_EQ(Game()->timeRunning(), c.pot > 0);
    EXPECT_EQ(Party().fastTimes, left - (c.pot > 0 ? 1 : 0));
    EXPECT_EQ(pots, std::vector<int32_t>{c.pot});
    EXPECT_EQ(Coins() - before, c.pot) << "the pot is paid as the match ends";
    Collect();
    EXPECT_EQ(Coins() - before, c.pot) << "and not again when it is collected";
    ASSERT_TRUE(harness->StepUntil([] { return !Game(); }, 2.f)) << "collecting closes the match";
  }
}

TEST_F(PartyTest, OverflowThenTheBarRunningOutPaysOnceAndTapsAreIgnored) {
  OpenMatch(SevenColumns());
  int32_t before = Coins();
  TapTiles({0, 1, 2});
  ASSERT_TRUE(Game()->timeRunning());
  // Six tiles of six kinds, then a seventh that makes no triple: over once its move ends.
  TapTiles({3, 6, 9, 12, 15, 18});
  ASSERT_TRUE(harness->TapNode(board[4]->node()));
  // The tray holds 7 during that last move: a further tap leaves the tile on the board.
  ASSERT_TRUE(harness->TapNode(board[7]->node()));
  EXPECT_EQ(Tray()->chessList.size(), 7u);
  EXPECT_NE(std::find(Game()->allChess.begin(), Game()->allChess.end(), board[7]), Game()->allChess.end());
  EXPECT_FALSE(Game()->isGameOver);
  harness->Step(0.5f);
  ASSERT_TRUE(Game()->isGameOver);
  EXPECT_EQ(Game()->ending, Ending::TrayFull);
  float fill = Game()->timeFill();
  // The bar stopped; its end, and taps, come to nothing.
  harness->Step(70.f);
  EXPECT_EQ(Game()->timeFill(), fill);
  harness->TapNode(board[8]->node());
  EXPECT_EQ(Tray()->chessList.size(), 7u);
  EXPECT_NE(std::find(Game()->allChess.begin(), Game()->allChess.end(), board[8]), Game()->allChess.end());
  EXPECT_EQ(Game()->ending, Ending::TrayFull);
  EXPECT_EQ(pots, std::vector<int32_t>{3});
  Collect();
  EXPECT_EQ(pm->FindOpen("CommonReward"), nullptr) << "one reward pop-up, not one per ending";
  EXPECT_EQ(Coins() - before, 3);
  EXPECT_EQ(Party().fastTimes, 2);
}

TEST_F(PartyTest, ATileStillFlyingKeepsItsLandingCheckWhenALaterTapMovesItOn) {
  OpenMatch(SevenColumns());
  TapTiles({0, 3, 4});  // 1, 2, 2
  // The third 2 is on its way to slot 3 when a 1 pushes it on to slot 4 before it lands.
  ASSERT_TRUE(harness->TapNode(board[5]->node()));
  harness->Step(0.2f);
  ASSERT_TRUE(harness->TapNode(board[1]->node()));
  EXPECT_EQ(TrayKinds(), (std::vector<int32_t>{1, 1, 2, 2, 2}));
  harness->Step(0.7f);
  EXPECT_EQ(TrayKinds(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(Game()->collectedCoins, 3);
  EXPECT_EQ(Tray()->pendingChecks(), 0u);
  // The two left close the gap: slots 0 and 1.
  EXPECT_FLOAT_EQ(Tray()->chessList[1]->node()->position.x, FastBufferManager::SlotX(1));
}

TEST_F(PartyTest, AllowancesRenewOnANewDayAtStartUpOnly) {
  struct Case {
    const char* name;
    DateTime start;
    bool renewed;
  };
  const DateTime stamped = DateTime::FromCivil(2026, 12, 23, 10, 0, 0);
  const std::vector<Case> cases = {
      {"later the same day", DateTime::FromCivil(2026, 12, 23, 23, 59, 0), false},
      {"the next day", DateTime::FromCivil(2026, 12, 24, 0, 1, 0), true},
      {"the same day of the next month", DateTime::FromCivil(2027, 1, 23, 10, 0, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WallClock::Set(stamped);
    CommonUtil::NoteNewDay(PartyManager::RefreshLuckDayTimeKey);
    CommonUtil::NoteNewDay(PartyManager::RefreshFastDayTimeKey);
    SettingsStore::SetInt(PartyManager::LuckPlayCountKey, 2);
    SettingsStore::SetInt(PartyManager::FastTimesKey, 0);
    SettingsStore::SetInt(PartyManager::TotalPlayTimesKey, 7);
    WallClock::Set(c.start);
    PartyManager party;
    party.Init();
    EXPECT_EQ(party.luckPlayCount, c.renewed ? 0 : 2);
    EXPECT_EQ(party.fastTimes, c.renewed ? 3 : 0);
    EXPECT_EQ(party.totalPlayTimes, 7);
    EXPECT_EQ(SettingsStore::GetInt(PartyManager::FastTimesKey, -1), c.renewed ? 3 : 0);
  }
}

TEST_F(PartyTest, HubShowsTheCountsAndFollowsThem) {
  PartyUI* hub = OpenHub();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(Text(hub->fastTimesText), "3/3");
  EXPECT_EQ(Text(hub->progressText), "0/10");
  EXPECT_TRUE(hub->fastDotImg->activeSelf());
  EXPECT_TRUE(hub->luckDotImg->activeSelf());
  // A quick match left before its first triple costs nothing.
  ASSERT_TRUE(harness->TapNode(hub->fastBtn.get()));
  ASSERT_TRUE(harness->StepUntil([] { return Game() && Game()->endAnima; }, 5.f));
  ASSERT_TRUE(harness->TapNode(Game()->backBtn.get()));
  ASSERT_TRUE(harness->StepUntil([] { return !Game(); }, 2.f));
  EXPECT_EQ(Text(hub->fastTimesText), "3/3");
  // One quick match and one spin: 2 of 10 and the free spin is gone.
  Party().AddTotalPlayTimes();
  Party().SubFastTimes();
  Party().AddTotalPlayTimes();
  Party().AddLuckPlayTimes();
  EXPECT_EQ(Text(hub->progressText), "2/10");
  EXPECT_EQ(Text(hub->fastTimesText), "2/3");
  EXPECT_NEAR(hub->progressImg->picture->fillAmount, 0.2f, 1e-6f);
  EXPECT_FALSE(hub->luckDotImg->activeSelf());
  EXPECT_TRUE(hub->fastDotImg->activeSelf());
  EXPECT_EQ(Count("luckyturn_click_free"), 1);
  EXPECT_EQ(SettingsStore::GetInt(PartyManager::TotalPlayTimesKey, 0), 2);
}

TEST_F(PartyTest, ChestOpensAtTenAndKeepsTheRemainder) {
  Party().totalPlayTimes = 9;
  PartyUI* hub = OpenHub();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(harness->TapNode(hub->treasureBtn.get()));
  harness->Step(0.5f);
  EXPECT_EQ(pm->FindOpen("PartyTreasure"), nullptr);
  EXPECT_EQ(Party().totalPlayTimes, 9);
  Party().totalPlayTimes = 13;
  ASSERT_TRUE(harness->TapNode(hub->treasureBtn.get()));
  harness->Step(0.5f);
  Node* chestNode = pm->FindOpen("PartyTreasure");
  ASSERT_NE(chestNode, nullptr);
  EXPECT_EQ(Party().totalPlayTimes, 3);
  EXPECT_EQ(SettingsStore::GetInt(PartyManager::TotalPlayTimesKey, 0), 3);
  EXPECT_EQ(Text(hub->progressText), "3/10");
  EXPECT_EQ(Count("party_click_chest"), 1);
  // The collect button comes after a second and grants what the chest drew.
  PartyTreasure* chest = chestNode->GetBehaviour<PartyTreasure>();
  EXPECT_FALSE(chest->collectionBtn->activeSelf());
  harness->Step(PartyTreasure::kCollectAfter);
  int32_t before = Coins();
  int32_t drawn = chest->treasure->coinsCount;
  ASSERT_TRUE(harness->TapNode(chest->collectionBtn.get()));
  EXPECT_EQ(Coins() - before, drawn);
  ASSERT_TRUE(harness->StepUntil([&] { return !pm->FindOpen("PartyTreasure"); }, 2.f));
}

TEST_F(PartyTest, QuickMatchEntryOpensAtThreeAsksForAVideoAtOneOrTwoAndDoesNothingAtZero) {
  struct Case {
    int32_t left;
    bool asks, opens;
  };
  for (const Case& c :
       std::vector<Case>{{3, false, true}, {2, true, true}, {1, true, true}, {0, false, false}}) {
    SCOPED_TRACE(c.left);
    Party().fastTimes = c.left;
    EventManager::ClearSent();
    PartyUI* hub = OpenHub();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(harness->TapNode(hub->fastBtn.get()));
    harness->Step(0.5f);
    Node* ask = pm->FindOpen("Alert2");
    EXPECT_EQ(ask != nullptr, c.asks);
    EXPECT_EQ(Game() != nullptr && !ask, c.opens && !c.asks);
    if (ask) {
      auto* alert = ask->GetBehaviour<Alert2>();
      EXPECT_EQ(Text(alert->desc), Localization::Get("Watch a video and continue the\ngame?"));
      EXPECT_EQ(Text(alert->title), Localization::Get("Notice"));
      ASSERT_TRUE(harness->StepUntil([] { return MaxRewardedAd::instance().IsReady(); }, 10.f));
      ASSERT_TRUE(harness->TapNode(alert->confirmBtn.get()));
      EXPECT_EQ(MaxRewardedAd::instance().reward, RewardedAdReward::PartyFastTimes);
      harness->Step(2.1f);
      ASSERT_TRUE(harness->TapNode(sandbox->CloseButton()));
      harness->Step(0.6f);
      EXPECT_EQ(pm->FindOpen("Alert2"), nullptr);
      EXPECT_NE(Game(), nullptr);
    }
    EXPECT_EQ(Count("party_click_fasteliminate"), c.left > 0 ? 1 : 0);
    EXPECT_EQ(Party().fastTimes, c.left);  // nothing is used before the first triple
    if (Game()) CloseFastEliminate();
    ClosePartyUI();
    harness->Step(1.f);
  }
}

TEST_F(PartyTest, TaskEntryIsLockedBelowLevelTwentySix) {
  GameManager::instance()->maxLevelID = 25;
  Party().ShowQuick();
  harness->Frame();
  ToastManager* tm = pm->toastManager();
  ASSERT_TRUE(tm && !tm->toasts.empty() && tm->toasts.back());
  EXPECT_EQ(LastToast(), Localization::Get("Pass 2-15 to unlock"));
  harness->Step(0.5f);
  EXPECT_EQ(Game(), nullptr);
  GameManager::instance()->maxLevelID = 26;
  Party().ShowQuick();
  ASSERT_TRUE(harness->StepUntil([] { return Game() != nullptr; }, 1.f));
  EXPECT_EQ(Count("click_quickmatch"), 1);
}

class PartyShotTest : public PartyTest {
 protected:
  PartyShotTest() : PartyTest(true) {}
};

// The hub and a quick match on the shipped board part-way through, drawn (saved under TW_SHOTS).
TEST_F(PartyShotTest, HubAndAQuickMatchMidPlay) {
  Party().totalPlayTimes = 4;
  ASSERT_NE(OpenHub(), nullptr);
  Shot("party_hub.png");
  ShowFastEliminate();
  ASSERT_TRUE(harness->StepUntil([] { return Game() && Game()->endAnima; }, 5.f));
  // Two triples, then open tiles of two kinds waiting in the tray.
  for (int taps = 0; taps < 6; ++taps) {
    Node* tile = Game()->BotTap();
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(harness->TapNode(tile));
    harness->Step(0.5f);
  }
  harness->Step(9.f);
  // Then two open tiles of one kind and one of another wait in the tray.
  auto open = [](int32_t kind, bool same) -> FastChessItem* {
    for (FastChessItem* c : Game()->allChess)
      if (c->able && (c->id == kind) == same) return c;
    return nullptr;
  };
  FastChessItem* first = open(-1, false);
  ASSERT_NE(first, nullptr);
  int32_t kind = first->id;
  ASSERT_TRUE(harness->TapNode(first->node()));
  for (FastChessItem* next : {open(kind, true), open(kind, false)})
    if (next) {
      ASSERT_TRUE(harness->TapNode(next->node()));
    }
  harness->Step(0.5f);
  EXPECT_TRUE(Game()->timeRunning());
  Shot("quick_match.png");
}

// The bot of --autoplay opens the party from the home page once, plays the day's free quick match on
// the shipped board through taps, leaves the hub and goes back to the levels.
TEST_F(PartyTest, AutoplayPlaysTheDaysQuickMatchThenGoesBackToTheLevels) {
  std::vector<std::string> lines;
  AutoPlayer* bot = AutoPlayer::instance();
  ASSERT_NE(bot, nullptr);
  bot->report = [&](const std::string& line) { lines.push_back(line); };
  Subscription reports = AttachPartyBot(*bot);
  int32_t before = Coins();
  ASSERT_TRUE(harness->StepUntil([&] { return !lines.empty(); }, 240, 1.f / 30));
  ASSERT_EQ(lines[0].rfind("quick match pot ", 0), 0u) << lines[0];
  int pot = std::stoi(lines[0].substr(16));
  EXPECT_GT(pot, 0);
  EXPECT_EQ(pot % 3, 0);
  EXPECT_EQ(pots, std::vector<int32_t>{pot});
  EXPECT_EQ(Party().fastTimes, 2);
  EXPECT_EQ(Party().totalPlayTimes, 1);
  ASSERT_TRUE(harness->StepUntil([&] { return lines.size() >= 2; }, 240, 1.f / 30));
  EXPECT_EQ(lines[1].rfind("level ", 0), 0u) << lines[1];
  EXPECT_GE(Coins() - before, pot) << "the bot collected the pot (and the level's coins since)";
  EXPECT_EQ(pots.size(), 1u);
}

}  // namespace
}  // namespace tw
