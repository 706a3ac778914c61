#include <gtest/gtest.h>

#include <map>

#include "core/rules/play_state.h"
#include "core/rules/tray.h"

namespace tw::rules {
namespace {

int32_t KindOf(char c) { return c == '*' ? kBombKind : c - 'A' + 1; }
char LetterOf(int32_t id) { return id == kBombKind ? '*' : static_cast<char>('A' + id - 1); }

// A flat board (nothing covered) of the given kinds, plus three Z tiles that keep it from emptying.
struct Game {
  PlayState s;
  explicit Game(const std::string& kinds, bool filler = true, bool battle = false) {
    std::string all = kinds + (filler ? "ZZZ" : "");
    std::vector<Tile> tiles;
    for (size_t i = 0; i < all.size(); ++i)
      tiles.push_back({200 * static_cast<int32_t>(i), 0, 0, KindOf(all[i])});
    s = PlayState(BoardState(tiles), rules::Tray(7, battle));
  }
  int32_t Last(char kind) const {
    for (auto it = s.board.order().rbegin(); it != s.board.order().rend(); ++it)
      if (s.board.tile(*it).id == KindOf(kind)) return *it;
    return -1;
  }
  Arrival Tap(char kind) {
    auto a = s.Tap(Last(kind));
    EXPECT_TRUE(a) << kind;
    return a.value_or(Arrival{});
  }
  LandResult TapLand(char kind) { return s.Land(Tap(kind)); }
  void TapLand(const std::string& kinds) {
    for (char k : kinds) TapLand(k);
  }
  std::string Contents() const {
    std::string out;
    for (const auto& slot : s.tray.chessList()) out += LetterOf(slot.id);
    return out;
  }
};

TEST(RulesTrayTest, NewTileGoesNextToItsKind) {
  struct Case {
    std::string board, landed;
    char tap;
    int slot;
    std::string inFlight, afterLanding;
  };
  const Case cases[] = {
      {"AAAB", "AAB", 'A', 2, "AAAB", "B"},
      {"ABBC", "ABC", 'B', 2, "ABBC", "ABBC"},
      {"ABC", "AB", 'C', 2, "ABC", "ABC"},
      {"AABBA", "ABA", 'B', 3, "AABB", "AABB"},  // a second A always lands next to the first
      {"AAABBB", "AABB", 'A', 2, "AAABB", "BB"},
  };
  for (const auto& c : cases) {
    Game g(c.board);
    g.TapLand(c.landed);
    Arrival a = g.Tap(c.tap);
    EXPECT_EQ(a.slot, c.slot) << c.landed;
    EXPECT_EQ(g.Contents(), c.inFlight) << c.landed;
    LandResult r = g.s.Land(a);
    EXPECT_EQ(g.Contents(), c.afterLanding) << c.landed;
    if (c.afterLanding.size() < c.inFlight.size()) {
      EXPECT_EQ(r.clearedSlots, (std::array<int32_t, 3>{0, 1, 2})) << c.landed;
    }
  }
}

TEST(RulesTrayTest, SeventhDifferentTileLosesAndTapsDuringItsFlightAreIgnored) {
  Game g("ABCDEFGH");
  g.TapLand("ABCDEF");
  EXPECT_FALSE(g.s.tray.isWillFaile());
  Arrival seventh = g.Tap('G');
  EXPECT_TRUE(seventh.check);
  EXPECT_TRUE(g.s.tray.isWillFaile());
  EXPECT_FALSE(g.s.tray.CheckCanSurvival());
  EXPECT_FALSE(g.s.Tap(g.Last('H')));
  EXPECT_TRUE(g.s.board.OnBoard(g.Last('H')));
  LandResult r = g.s.Land(seventh);
  EXPECT_TRUE(r.lost);
  EXPECT_FALSE(r.won);
  EXPECT_EQ(g.s.status, PlayStatus::kLost);
}

TEST(RulesTrayTest, FullOnInsertionButTheLandingClears) {
  Game g("AAABBCC");
  g.TapLand("AABBCC");
  Arrival a = g.Tap('A');
  EXPECT_EQ(g.s.tray.Count(), 7);
  EXPECT_TRUE(g.s.tray.isWillFaile());
  LandResult r = g.s.Land(a);
  EXPECT_FALSE(r.lost);
  EXPECT_EQ(g.Contents(), "BBCC");
  EXPECT_FALSE(g.s.tray.isWillFaile());
  EXPECT_EQ(g.s.status, PlayStatus::kPlaying);
}

TEST(RulesTrayTest, EighthSlotMovesTheLossToTheEighthTile) {
  Game g("ABCDEFGHI");
  EXPECT_TRUE(g.s.tray.CanBuyBox());
  g.s.tray.BuyBox();
  EXPECT_FALSE(g.s.tray.CanBuyBox());
  g.TapLand("ABCDEFG");
  EXPECT_EQ(g.s.status, PlayStatus::kPlaying);
  EXPECT_TRUE(g.TapLand('H').lost);
}

TEST(RulesTrayTest, SwitchBufferByGameAndBufferType) {
  struct Case {
    bool battle;
    int type;
    bool eight;
    int realCount;
    bool coins, ad, touch;
  };
  const Case cases[] = {{false, 1, true, 8, true, false, true},   {false, 2, true, 8, false, true, true},
                        {false, 0, false, 7, false, false, true}, {false, 3, false, 7, false, false, true},
                        {true, 1, false, 7, false, false, false}, {true, 2, false, 7, false, false, false}};
  for (const auto& c : cases) {
    BufferChoice b = SwitchBuffer(c.battle, c.type);
    EXPECT_EQ(std::tie(b.eightSlotFrame, b.realCount, b.coinsButton, b.adButton, b.touchButtons),
              std::tie(c.eight, c.realCount, c.coins, c.ad, c.touch))
        << c.battle << " " << c.type;
  }
}

// Several tiles in flight: each landing works on the tray as it is at that moment.
TEST(RulesTrayTest, ClearsWhileOtherTilesAreInFlight) {
  Game g("CCCAAA");
  g.TapLand("CC");
  Arrival c3 = g.Tap('C'), a1 = g.Tap('A'), a2 = g.Tap('A'), a3 = g.Tap('A');
  EXPECT_TRUE(c3.check && a1.check && a2.check && a3.check);
  EXPECT_EQ(g.Contents(), "CCCAAA");
  EXPECT_EQ(g.s.Land(c3).cleared.size(), 3u);
  EXPECT_EQ(g.Contents(), "AAA");
  // The first A's landing takes the two A tiles still flying.
  LandResult r = g.s.Land(a1);
  EXPECT_EQ(r.cleared, (std::vector<TraySlot>{{a1.tile, 1}, {a2.tile, 1}, {a3.tile, 1}}));
  EXPECT_EQ(g.s.board.tile(a3.tile).where, TileWhere::kGone);
  EXPECT_FALSE(g.s.Land(a2).ran);  // fewer than three tiles: nothing more happens
  EXPECT_FALSE(g.s.Land(a3).ran);
  EXPECT_EQ(g.s.status, PlayStatus::kPlaying);
}

TEST(RulesTrayTest, PendingTriplesLetTilesIntoAFullTray) {
  Game g("AAABBBCCD");
  g.TapLand("AABBCC");
  Arrival b = g.Tap('B');
  EXPECT_TRUE(g.s.tray.CheckCanSurvival());
  Arrival a = g.Tap('A');
  EXPECT_EQ(g.Contents(), "AAABBBCC");
  EXPECT_TRUE(g.s.tray.CheckCanSurvival());  // 8 tiles, two triples pending
  Arrival d = g.Tap('D');
  EXPECT_EQ(g.s.tray.Count(), 9);
  // Should D land first, the pending triples still count: no loss.
  LandResult rd = g.s.Land(d);
  EXPECT_TRUE(rd.ran);
  EXPECT_FALSE(rd.lost);
  EXPECT_EQ(g.s.Land(b).cleared.size(), 3u);
  EXPECT_EQ(g.s.Land(a).cleared.size(), 3u);
  EXPECT_EQ(g.Contents(), "CCD");
  EXPECT_EQ(g.s.status, PlayStatus::kPlaying);
}

TEST(RulesTrayTest, CheckCanSurvivalCountsRuns) {
  struct Case {
    std::string tray;
    int maxCount;
    bool survives;
  };
  const Case cases[] = {
      {"ABCDEF", 7, true},    {"ABCDEFG", 7, false},  {"AAABCDE", 7, true},
      {"ABCDEFGH", 8, false}, {"AAAAAAB", 7, true},   {"AAAAAABC", 7, true},  // a run of six counts twice
      {"AABBCCDD", 7, false}, {"AAABBBCDE", 7, true},
  };
  for (const auto& c : cases) {
    Tray t;
    if (c.maxCount == 8) t.BuyBox();
    // Fill through AddChess with distinct tile numbers; kinds land where the tray puts them, which
    // for these strings is where they stand.
    for (size_t i = 0; i < c.tray.size(); ++i) t.AddChess(static_cast<int32_t>(i), KindOf(c.tray[i]));
    EXPECT_EQ(t.CheckCanSurvival(), c.survives) << c.tray;
  }
}

TEST(RulesTrayTest, EmptyBoardWinsOnceAndALaterLossIsIgnored) {
  Game g("AAAB", false);
  g.TapLand("B");
  g.TapLand("AA");
  LandResult r = g.TapLand('A');
  EXPECT_TRUE(r.won);
  EXPECT_EQ(g.s.status, PlayStatus::kWon);
  g.s.Land({-1, 2, 0, true});  // a stray check changes nothing
  EXPECT_EQ(g.s.status, PlayStatus::kWon);
}

TEST(RulesTrayTest, RecallSendsTheRightmostTileHome) {
  Game g("AAB");
  int32_t bTile = g.Last('B');
  g.TapLand("ABA");
  EXPECT_EQ(g.Contents(), "AAB");
  auto back = g.s.Recall();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tile, bTile);  // not the A tapped last
  EXPECT_TRUE(g.s.board.able(bTile));
  EXPECT_EQ(g.s.board.tile(bTile).x, 400);
  EXPECT_EQ(g.Contents(), "AA");

  PlayState empty;
  EXPECT_FALSE(empty.Recall());
}

TEST(RulesTrayTest, RecallDuringAFlightClearsTheThreatOfLoss) {
  Game g("ABCDEFG");
  g.TapLand("ABCDEF");
  Arrival seventh = g.Tap('G');
  auto back = g.s.Recall();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tile, seventh.tile);  // the rightmost is the tile still flying
  EXPECT_FALSE(g.s.tray.isWillFaile());
  EXPECT_FALSE(g.s.Land(seventh).lost);
  EXPECT_TRUE(g.s.board.OnBoard(seventh.tile));
}

TEST(RulesTrayTest, RecallRebuildsBoardOrderFromTheLayers) {
  // File order of level 1: not sorted. A recall sorts the whole board: layer, x up, then y down.
  BoardState b({{200, 0, 0, 1}, {0, 0, 0, 1}, {0, 100, 0, 2}, {50, 50, 1, 2}, {-50, 50, 1, 3}});
  b.RemoveChess(3);
  b.RecallChess(3);
  EXPECT_EQ(b.order(), (std::vector<int32_t>{2, 1, 0, 4, 3}));
  EXPECT_EQ(b.tile(3), (Tile{50, 50, 1, 2, TileWhere::kBoard}));
}

TEST(RulesTrayTest, ReviveReturnsTheThreeRightmostTiles) {
  Game g("ABCDEFG");
  g.TapLand("ABCDEFG");
  ASSERT_EQ(g.s.status, PlayStatus::kLost);
  auto back = g.s.Revive();
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(std::string() + LetterOf(back[0].id) + LetterOf(back[1].id) + LetterOf(back[2].id), "GFE");
  EXPECT_EQ(g.Contents(), "ABCD");
  EXPECT_EQ(g.s.status, PlayStatus::kPlaying);
  for (const auto& s : back) EXPECT_TRUE(g.s.board.able(s.tile));
  EXPECT_FALSE(g.s.tray.isWillFaile());
}

TEST(RulesTrayTest, TipChoices) {
  struct Case {
    std::string board, landed;
    std::optional<char> kind;  // nullopt: refused
    int count;
  };
  const Case cases[] = {
      {"AAABBB", "ABB", 'A', 2},  // A needs 2, 4 slots free; A comes first in slot order
      {"AAABBB", "BBA", 'B', 1},  // first kind in slot order wins, not the nearest to a triple
      {"ABCDEF", "ABCDEF", std::nullopt, 0},
      {"AAAB", "AA", 'A', 1},
      {"AAAB", "", 'Z', 3},           // empty tray: the kind of the last board tile
      {"AAABCDEF", "ABCDE", 'A', 2},  // 2 free + 1 = 3: fits exactly
      {"AABCDEFG", "ABCDEF", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    Game g(c.board);
    g.TapLand(c.landed);
    TipChoice t = g.s.tray.AutoTip(g.s.board);
    ASSERT_EQ(t.ok, c.kind.has_value()) << c.landed;
    if (!c.kind) continue;
    EXPECT_EQ(static_cast<int>(t.tiles.size()), c.count) << c.landed;
    for (int32_t tile : t.tiles) EXPECT_EQ(g.s.board.tile(tile).id, KindOf(*c.kind)) << c.landed;
    EXPECT_EQ(t.firstId, KindOf(*c.kind));
    // Pressing and landing them completes the triple.
    auto arrivals = g.s.Tip();
    ASSERT_TRUE(arrivals);
    bool cleared = false;
    for (const auto& a : *arrivals) cleared |= !g.s.Land(a).cleared.empty();
    EXPECT_TRUE(cleared) << c.landed;
  }
}

TEST(RulesTrayTest, TipTakesCoveredTilesFromTheEndOfTheBoard) {
  // Three A tiles under a B tile each; the tip walks from the end of the board order.
  std::vector<Tile> tiles = {{0, 0, 0, 1}, {300, 0, 0, 1}, {600, 0, 0, 1},
                             {0, 0, 1, 2}, {300, 0, 1, 2}, {600, 0, 1, 2}};
  PlayState s{BoardState(tiles), Tray()};
  EXPECT_FALSE(s.board.able(0));
  // Empty tray: the last board tile's kind, B, is taken; make the tray hold one A instead.
  auto a = s.Press(0);
  ASSERT_TRUE(a);
  s.Land(*a);
  TipChoice t = s.tray.AutoTip(s.board);
  EXPECT_EQ(t.tiles, (std::vector<int32_t>{2, 1}));
  auto arrivals = s.Tip();
  ASSERT_TRUE(arrivals && arrivals->size() == 2);
  s.Land((*arrivals)[0]);
  EXPECT_EQ(s.Land((*arrivals)[1]).cleared.size(), 3u);
}

TEST(RulesTrayTest, TipRefusedWhenTheTrayIsOverfullAndIdleWhenATripleIsPending) {
  Game g("AAABBBCC");
  g.TapLand("AABBCC");
  Arrival b = g.Tap('B');
  TipChoice pending = g.s.tray.AutoTip(g.s.board);
  EXPECT_TRUE(pending.ok);  // A needs 1 but nothing is free; B's triple is pending: nothing pressed
  EXPECT_EQ(pending.firstId, KindOf('B'));
  EXPECT_TRUE(pending.tiles.empty());
  g.Tap('A');
  EXPECT_FALSE(g.s.tray.AutoTip(g.s.board).ok);  // 8 tiles > maxCount
  g.s.Land(b);
}

TEST(RulesTrayTest, BombTripleExplodesATrayTileAndTwoOfItsKind) {
  Game g("***AAAB", true, true);
  g.TapLand("A");
  g.TapLand("**");
  LandResult r = g.TapLand('*');
  ASSERT_EQ(r.cleared.size(), 3u);
  ASSERT_EQ(r.exploded.size(), 3u);
  EXPECT_EQ(g.s.board.tile(r.exploded[0]).where, TileWhere::kTray);  // until its Boom ends
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(g.s.board.tile(r.exploded[i]).where, TileWhere::kGone);
  EXPECT_EQ(g.Contents(), "A");
  g.s.tray.RemoveFromList(r.exploded[0], g.s.board);
  EXPECT_EQ(g.Contents(), "");
  EXPECT_EQ(g.s.board.order().size(), 4u);  // B and ZZZ
}

TEST(RulesTrayTest, BombCases) {
  {  // empty tray: three of the last board tile's kind
    Game g("***AAA", true, true);
    LandResult r = (g.TapLand("**"), g.TapLand('*'));
    EXPECT_EQ(r.exploded.size(), 3u);
    for (int32_t t : r.exploded) EXPECT_EQ(g.s.board.tile(t).id, KindOf('Z'));
  }
  {  // empty tray and the last board tile is a bomb: nothing
    Game g("AAA****", false, true);
    LandResult r = (g.TapLand("**"), g.TapLand('*'));
    EXPECT_TRUE(r.exploded.empty());
  }
  {  // only bomb tiles left in the tray: nothing
    Game g("****AAA", true, true);
    Arrival b1 = g.Tap('*'), b2 = g.Tap('*'), b3 = g.Tap('*'), b4 = g.Tap('*');
    g.s.Land(b1), g.s.Land(b2);
    LandResult r = g.s.Land(b3);
    EXPECT_EQ(r.cleared.size(), 3u);
    EXPECT_TRUE(r.exploded.empty());
    g.s.Land(b4);
  }
  {  // the bomb empties the board: won in the same landing
    Game g("***AAA", false, true);
    g.TapLand("A");
    LandResult r = (g.TapLand("**"), g.TapLand('*'));
    EXPECT_TRUE(r.won);
  }
  {  // a normal game's bomb-kind triple does not explode anything
    Game g("***AAA", true, false);
    LandResult r = (g.TapLand("**"), g.TapLand('*'));
    EXPECT_TRUE(r.exploded.empty());
  }
}

TEST(RulesTrayTest, BattleResetSendsTwoTilesBackAndReshuffles) {
  Game g("ABCDEFG", true, true);
  g.TapLand("ABCDEFG");
  std::multiset<int32_t> before;
  for (int32_t t : g.s.board.order()) before.insert(g.s.board.tile(t).id);
  RandomStream random(1);
  auto back = g.s.tray.BattleReset(g.s.board, random);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(LetterOf(back[0].id), 'G');
  EXPECT_EQ(LetterOf(back[1].id), 'F');
  EXPECT_EQ(g.Contents(), "ABCDE");
  std::multiset<int32_t> after;
  for (int32_t t : g.s.board.order()) after.insert(g.s.board.tile(t).id);
  before.insert({KindOf('F'), KindOf('G')});
  EXPECT_EQ(before, after);
  EXPECT_EQ(g.s.board.order().size(), 5u);
}

}  // namespace
}  // namespace tw::rules
