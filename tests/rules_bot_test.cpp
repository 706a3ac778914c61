#include <gtest/gtest.h>

#include "core/rules/bot.h"
#include "core/rules/deal.h"
#include "platform/random.h"

namespace tw::rules {
namespace {

// A pyramid: layer l is a (w - l) x (h - l) grid shifted half a tile per layer.
std::vector<TilePlace> Pyramid(int w, int h, int layers) {
  std::vector<TilePlace> p;
  for (int l = 0; l < layers; ++l)
    for (int x = 0; x < w - l; ++x)
      for (int y = h - l - 1; y >= 0; --y) p.push_back({100 * x + 50 * l, 100 * y + 50 * l, l});
  p.resize(p.size() - p.size() % 3);
  return p;
}

PlayState Flat(const std::string& board, const std::string& tray) {
  std::vector<Tile> tiles;
  for (size_t i = 0; i < tray.size() + board.size(); ++i) {
    char c = i < tray.size() ? tray[i] : board[i - tray.size()];
    tiles.push_back({200 * static_cast<int32_t>(i), 0, 0, c - 'A' + 1});
  }
  PlayState s{BoardState(tiles), Tray()};
  for (size_t i = 0; i < tray.size(); ++i) s.Land(*s.Press(static_cast<int>(i)));
  return s;
}

char KindChosen(const PlayState& s) {
  int t = ChooseTap(s);
  return t < 0 ? '-' : static_cast<char>('A' + s.board.tile(t).id - 1);
}

TEST(RulesBotTest, PrefersTriplesThenPairsAndAvoidsFillingTheTray) {
  struct Case {
    std::string board, tray;
    char choice;
  };
  const Case cases[] = {
      {"CBA", "AAB", 'A'},  // completes a triple
      {"CBAAB", "A", 'A'},  // pairs with a third A open
      {"CBABB", "A", 'B'},  // three B are open; the A pair would have no third
      {"CCCA", "AB", 'C'},   {"FA", "AABCD", 'A'},
      {"GA", "ABCDEF", 'A'},  // only A keeps the game alive... it pairs, and G fills the tray
  };
  for (const auto& c : cases)
    EXPECT_EQ(KindChosen(Flat(c.board, c.tray)), c.choice) << c.board << "/" << c.tray;
  // Every tap loses: the bot still taps (the game has to end).
  EXPECT_NE(KindChosen(Flat("G", "ABCDEF")), '-');
  EXPECT_EQ(KindChosen(PlayState()), '-');
}

TEST(RulesBotTest, OneShortOfFullKeepsATripleInReach) {
  // Tray A A B C D; a B lies open (pairing it leaves no triple in reach), an F covers the third A.
  std::vector<Tile> tiles = {{0, 0, 0, 1},   {200, 0, 0, 1},  {400, 0, 0, 2},  {600, 0, 0, 3},
                             {800, 0, 0, 4}, {2000, 0, 0, 1}, {3000, 0, 0, 2}, {2000, 0, 1, 6}};
  PlayState s{BoardState(tiles), Tray()};
  for (int i = 0; i < 5; ++i) s.Land(*s.Press(i));
  EXPECT_EQ(ChooseTap(s), 7);
}

// Whole games on dealt boards: the taps are all legal through the game's own tap path (uncovered tiles
// only) and lead to the same end; the same seed gives the same game.
TEST(RulesBotTest, GamesReplayThroughTheTapPath) {
  int wins = 0, games = 0;
  for (auto method : {CoverMethod::kBoxes, CoverMethod::kPositionKeys}) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      RandomStream random(seed);
      DealResult d =
          CreatBoard(Pyramid(7, 6, 4), {12, 3 + static_cast<int>(seed % 6), false, false, 3, method}, random);
      PlayState start(d.board, Tray());
      BotGame g = PlayGame(start);
      ASSERT_NE(g.status, PlayStatus::kPlaying);
      PlayState replay = start;
      for (int32_t t : g.taps) ASSERT_TRUE(replay.TapAndLand(t)) << "seed " << seed << " tile " << t;
      EXPECT_EQ(replay.status, g.status);
      if (g.status == PlayStatus::kWon) {
        EXPECT_TRUE(replay.board.Empty());
        EXPECT_EQ(g.taps.size(), start.board.tiles().size());
      }
      EXPECT_EQ(PlayGame(start).taps, g.taps);
      wins += g.status == PlayStatus::kWon;
      ++games;
    }
  }
  EXPECT_GT(wins, 0);
}

TEST(RulesBotTest, WinsAnOpenBoardOfThreeKinds) {
  RandomStream random(3);
  DealResult d = CreatBoard(Pyramid(10, 3, 1), {12, 3, false, false, 3}, random);
  EXPECT_EQ(PlayGame(PlayState(d.board, Tray())).status, PlayStatus::kWon);
}

}  // namespace
}  // namespace tw::rules
