// The board and tray screens played through taps on tile nodes, headless: wins, losses, tiles in
// flight, the eighth slot, recall and revive, and the skin of the tiles.
#include <algorithm>
#include <map>
#include <set>

#include "core/auto_player.h"
#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "player/theme_manager.h"
#include "progression/maps/map_manager.h"
#include "services/event_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

class BoardScreenTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Level 2: 21 tiles side by side on one layer, 7 kinds; level 3: two layers, 4 kinds.
    UseSmallLevels(R"([
      {"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":2,"MapID":1,"LevelID":2,"Map":2,"Difficulty":7,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":3,"MapID":1,"LevelID":3,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":4,"MapID":1,"LevelID":4,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0}])");
    BootToHome();
    EventManager::ClearSent();
  }

  GameBoardBuilder* Board() { return GameBoardBuilder::Find(); }
  GameBufferManager* Tray() { return GameBufferManager::Find(); }
  bool Tap(int tile) { return harness->TapNode(Board()->Item(tile)->node()); }
  // One uncovered board tile of each kind, in kind order.
  std::vector<int> OneOfEachKind() {
    std::vector<int> out;
    for (int kind = 1; kind <= 7; ++kind)
      for (int i : Board()->board.order())
        if (Board()->board.tile(i).id == kind && Board()->board.able(i)) {
          out.push_back(i);
          break;
        }
    return out;
  }
  std::vector<std::string> EventNames() {
    std::vector<std::string> out;
    for (auto& e : EventManager::Sent()) out.push_back(e.name);
    return out;
  }
};

TEST_F(BoardScreenTest, BotWinsThroughTapsOnTileNodes) {
  StartLevel(3);
  EXPECT_EQ(Board()->TileTotal(), 24);
  // A covered tile does not react to a tap.
  int covered = -1;
  for (int i : Board()->board.order())
    if (!Board()->Item(i)->able) covered = i;
  ASSERT_GE(covered, 0);
  Tap(covered);
  EXPECT_TRUE(Board()->board.OnBoard(covered));

  int taps = 0;
  while (BaseGamePlay::Find()->isPlaying && taps < 200) {
    int tile = AutoPlayer::ChooseTile();
    if (tile >= 0) {
      ASSERT_TRUE(Tap(tile)) << "tile " << tile << " could not be tapped";
      ++taps;
    }
    harness->Step(0.5f);
  }
  EXPECT_TRUE(Board()->board.Empty());
  EXPECT_EQ(Tray()->tray.Count(), 0);
  auto names = EventNames();
  // The daily tasks' reports go out beside the level's own events.
  names.erase(std::remove(names.begin(), names.end(), "complete_task"), names.end());
  ASSERT_GE(names.size(), 1u);
  EXPECT_EQ(names.back(), "level_completed");
  auto last = std::find_if(EventManager::Sent().rbegin(), EventManager::Sent().rend(),
                           [](const TrackedEvent& e) { return e.name == "level_completed"; });
  ASSERT_NE(last, EventManager::Sent().rend());
  EXPECT_EQ(last->params["level"], "3");
}

TEST_F(BoardScreenTest, SevenKindsFillTheTrayAndLoseOnTheLastLanding) {
  StartLevel(2);
  auto tiles = OneOfEachKind();
  ASSERT_EQ(tiles.size(), 7u);
  for (int t : tiles) ASSERT_TRUE(Tap(t));
  // While the seventh tile is in flight the tray refuses any further tile.
  int extra = -1;
  for (int i : Board()->board.order())
    if (Board()->board.able(i)) extra = i;
  ASSERT_GE(extra, 0);
  Tap(extra);
  EXPECT_TRUE(Board()->board.OnBoard(extra));
  harness->Step(0.5f);
  EXPECT_FALSE(BaseGamePlay::Find()->isPlaying);
  EXPECT_EQ(EventNames().back(), "level_fail");
  EXPECT_EQ(EventManager::Sent().back().params["level"], "2");

  // The revive puts the three rightmost tiles back; play goes on.
  Tray()->Resurgence();
  harness->Step(0.7f);
  EXPECT_TRUE(BaseGamePlay::Find()->isPlaying);
  EXPECT_EQ(Tray()->tray.Count(), 4);
  for (int t : {tiles[4], tiles[5], tiles[6]}) {
    EXPECT_TRUE(Board()->board.OnBoard(t));
    EXPECT_EQ(Board()->Item(t)->node()->parent(), Board()->boardT.get());
  }
}

TEST_F(BoardScreenTest, TriplesClearWhileOtherTilesAreStillInFlight) {
  StartLevel(2);
  std::vector<int> ones, twos;
  for (int i : Board()->board.order()) {
    if (Board()->board.tile(i).id == 1) ones.push_back(i);
    if (Board()->board.tile(i).id == 2) twos.push_back(i);
  }
  ASSERT_EQ(ones.size(), 3u);
  // Kind 1, kind 2, then the rest of kind 1, each tap before the earlier tiles have landed.
  Tap(ones[0]);
  Tap(twos[0]);
  Tap(ones[1]);
  Tap(ones[2]);
  ASSERT_EQ(Tray()->tray.Count(), 4);
  harness->Step(0.6f);
  ASSERT_EQ(Tray()->tray.Count(), 1);
  EXPECT_EQ(Tray()->tray.chessList()[0].tile, twos[0]);
  for (int t : ones) EXPECT_FALSE(Board()->Item(t)->node()->activeSelf());
  harness->Step(0.5f);
  // The survivor slid back to slot 0.
  EXPECT_NEAR(Board()->Item(twos[0])->node()->position.x, rules::SlotCentreX(0), 0.01);
  EXPECT_TRUE(BaseGamePlay::Find()->isPlaying);
}

TEST_F(BoardScreenTest, EighthSlotRecallAndTrayLook) {
  StartLevel(2);
  Tray()->BuyBox();
  auto tiles = OneOfEachKind();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Tap(tiles[static_cast<size_t>(i)]));
  harness->Step(0.5f);
  EXPECT_TRUE(BaseGamePlay::Find()->isPlaying) << "eight slots: seven kinds do not lose";
  // Recall sends the rightmost tile back to its own place.
  int rightmost = Tray()->tray.chessList().back().tile;
  ASSERT_TRUE(Tray()->ResetFirstChess());
  harness->Step(0.5f);
  ChessItem* back = Board()->Item(rightmost);
  EXPECT_TRUE(Board()->board.OnBoard(rightmost));
  EXPECT_NEAR(back->node()->position.x, back->pos[0], 0.01);
  EXPECT_NEAR(back->node()->position.y, back->pos[1], 0.01);
  EXPECT_TRUE(back->able);
  // Tray tiles are as large on screen as board tiles.
  ChessItem* inTray = Board()->Item(Tray()->tray.chessList()[0].tile);
  EXPECT_NEAR(inTray->node()->LossyScale().x, back->node()->LossyScale().x, 1e-3);
}

TEST_F(BoardScreenTest, CoverFollowsTheRuleOnBothKindsOfPhone) {
  for (bool low : {false, true}) {
    GameManager::instance()->isLowPhone = low;
    StartLevel(3);
    harness->Step(0.1f);
    // The screen's shades agree with the rule state's cover, tile for tile.
    for (int i : Board()->board.order()) {
      if (low) {
        EXPECT_EQ(Board()->Item(i)->able, Board()->board.able(i)) << i;
      }
      EXPECT_EQ(Board()->Item(i)->cover->activeSelf(), !Board()->Item(i)->able) << i;
    }
    // The top layer is open, the tiles half a tile under it diagonally are not.
    int open = 0;
    for (int i : Board()->board.order()) open += Board()->Item(i)->able ? 1 : 0;
    EXPECT_GT(open, 0);
    EXPECT_LT(open, 24) << (low ? "slow phone" : "normal phone");
    GameManager::instance()->PauseBackHome();
    harness->Step(0.1f);
  }
}

// A new tile skin repaints the board and the tray: one picture per kind, still as many kinds, and the
// pictures the board hands out later (a recall, a return) are the same ones.
TEST_F(BoardScreenTest, SkinChangeRepaintsBoardAndTrayWithOnePicturePerKind) {
  StartLevel(3);
  for (int t : {OneOfEachKind()[0], OneOfEachKind()[1]}) ASSERT_TRUE(Tap(t));
  harness->Step(0.5f);
  ASSERT_EQ(Tray()->tray.Count(), 2);
  auto pictures = [&] {
    std::map<int32_t, std::string> byKind;
    for (int i = 0; i < Board()->TileTotal(); ++i) {
      ChessItem* c = Board()->Item(i);
      const std::string& p = c->picture->picture->sprite;
      auto [it, fresh] = byKind.emplace(c->id, p);
      EXPECT_EQ(it->second, p) << "kind " << c->id << " shows two pictures";
      EXPECT_EQ(Board()->PictureOf(c->id), p) << "kind " << c->id;
    }
    return byKind;
  };
  const auto before = pictures();
  ASSERT_EQ(before.size(), 4u);
  ThemeManager::OnChessSkinUpdated.Raise();
  const auto after = pictures();
  ASSERT_EQ(after.size(), 4u);
  std::set<std::string> distinct;
  for (auto& [kind, p] : after) {
    distinct.insert(p);
    EXPECT_NE(std::find(Board()->chessSprite.begin(), Board()->chessSprite.end(), p),
              Board()->chessSprite.end());
  }
  EXPECT_EQ(distinct.size(), 4u) << "two kinds look alike";
}

}  // namespace
}  // namespace tw
