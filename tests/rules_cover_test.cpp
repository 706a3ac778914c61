#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/rules/board_state.h"
#include "core/rules/bot.h"
#include "core/rules/cover.h"
#include "core/rules/deal.h"
#include "core/rules/level_layout.h"
#include "core/rules/play_state.h"
#include "platform/random.h"

namespace tw::rules {
namespace {

// A tile at (0, 0) of layer 0 and one more tile after it in board order.
bool LowerCovered(int dx, int dy, int upperLayer, CoverMethod method) {
  BoardState b({{0, 0, 0, 1}, {dx, dy, upperLayer, 2}}, method);
  return !b.able(0);
}

TEST(RulesCoverTest, BothPhoneMethodsOnTheEdgeCases) {
  struct Case {
    int dx, dy, layer;
    bool covered;
  };
  const Case cases[] = {
      {0, 0, 1, true},         // stacked exactly
      {50, 0, 1, true},        // half a tile along x
      {0, -50, 1, true},       // half a tile along y
      {50, 50, 1, true},       // the diagonal half-tile
      {-50, 50, 1, true},      // the other diagonal
      {-50, -50, 3, true},     // two layers higher
      {99, 99, 1, true},       // off the 50-unit grid, just inside
      {-99, 0, 1, true},       // off the grid on one axis
      {26, -26, 1, true},      // off the grid, as an unsnapped first level may be
      {100, 0, 1, false},      // exactly a tile apart
      {0, 100, 1, false},      // exactly a tile apart in y
      {-100, -100, 1, false},  // a tile apart diagonally
      {100, 50, 1, false},     // a tile apart in x, half in y
      {150, 0, 1, false},      // further
      {50, 50, 0, false},      // same layer: never
      {0, 0, 0, false},        // same layer, same spot
  };
  for (const auto& c : cases) {
    for (auto method : {CoverMethod::kBoxes, CoverMethod::kPositionKeys})
      EXPECT_EQ(LowerCovered(c.dx, c.dy, c.layer, method), c.covered)
          << c.dx << "," << c.dy << " layer " << c.layer << " method " << static_cast<int>(method);
  }
  // The upper tile itself is never covered by the lower one.
  BoardState b({{0, 0, 0, 1}, {50, 50, 1, 2}});
  EXPECT_TRUE(b.able(1));
  EXPECT_EQ(b.UncoveredTiles(), (std::vector<int32_t>{1}));
}

TEST(RulesCoverTest, ProbesWithTheBoxOffAndMovingTiles) {
  CoverTester tester;
  std::vector<CoverProbe> probes = {
      {0, 0, 0, true},    {40.5f, -99.9f, 2, false},     // on its way to the tray: covers nothing
      {300, 0, 0, true},  {300.f + 99.99f, 0, 1, true},  // mid-animation, just inside
      {1000, 0, 0, true}, {1100.001f, 0, 5, true},       // just outside
  };
  std::vector<uint8_t> covered(probes.size());
  tester.Compute(probes, covered);
  EXPECT_EQ(covered, (std::vector<uint8_t>{0, 0, 1, 0, 0, 0}));
}

// The grid must give exactly the all-pairs answer, dense or sparse, on lattice and fractional positions.
TEST(RulesCoverTest, GridAgreesWithAllPairs) {
  std::mt19937 gen(7);
  CoverTester tester;
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + round % 97;
    const bool lattice = round % 3 != 0;
    const float spread = round % 10 == 0 ? 1e7f : 600.f;
    std::uniform_real_distribution<float> pos(-spread, spread);
    std::uniform_int_distribution<int> cell(-8, 8), layer(0, 5);
    std::vector<CoverProbe> probes;
    for (int i = 0; i < n; ++i) {
      CoverProbe p;
      p.x = lattice ? 50.f * cell(gen) : pos(gen);
      p.y = lattice ? 50.f * cell(gen) : pos(gen);
      p.layer = layer(gen);
      p.box = gen() % 8 != 0;
      probes.push_back(p);
    }
    std::vector<uint8_t> fast(probes.size()), slow(probes.size());
    tester.Compute(probes, fast);
    ComputeCoverAllPairs(probes, slow);
    ASSERT_EQ(fast, slow) << "round " << round;
  }
}

// The slow-phone method sees what the normal one sees on this board (which uses the box method).
// step: taps played so far; what: which state after them.
void ExpectMethodsAgree(const BoardState& board, const std::string& layout, size_t step, const char* what) {
  BoardState slow = board;
  slow.SetCoverMethod(CoverMethod::kPositionKeys);
  ASSERT_EQ(slow.UncoveredTiles(), board.UncoveredTiles())
      << layout << " after " << step << " taps, " << what;
}

// Random boards: compact and far-flung ones on the grid (the dense and the hashed keys), and ones
// with centres off the grid.
TEST(RulesCoverTest, SlowPhoneMethodAgreesOnRandomBoards) {
  std::mt19937 gen(5);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + round % 61;
    const int spread = round % 5 == 0 ? 20000 : 8;
    const bool onGrid = round % 3 != 0;
    std::uniform_int_distribution<int> cell(-spread, spread), jitter(-49, 49), layer(0, 4);
    std::vector<Tile> tiles;
    for (int i = 0; i < n; ++i)
      tiles.push_back({50 * cell(gen) + (onGrid ? 0 : jitter(gen)), 50 * cell(gen), layer(gen), 1});
    std::vector<KeyedTile> keyed;
    std::vector<CoverProbe> probes;
    for (const Tile& t : tiles) {
      keyed.push_back({t.x, t.y, t.layer});
      probes.push_back({static_cast<float>(t.x), static_cast<float>(t.y), t.layer, true});
    }
    std::vector<uint8_t> keys(keyed.size()), boxes(keyed.size());
    ComputeCoverByPositionKeys(keyed, keys);
    ComputeCoverAllPairs(probes, boxes);
    ASSERT_EQ(keys, boxes) << "round " << round;
  }
}

// Every shipped layout, dealt as the game deals it and played by the bot to its end: at every step,
// and after a recall and an exchange along the way, the slow-phone method sees the normal cover.
TEST(RulesCoverTest, SlowPhoneMethodAgreesOnEveryShippedLayout) {
  namespace fs = std::filesystem;
  int layouts = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TW_SOURCE_DATA_DIR) / "Levels")) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    auto data = JsonToRecord<GamePlayData>(text.str());
    ASSERT_TRUE(data) << name;
    const int level = std::stoi(entry.path().stem().string());
    auto places = BoardPlaces(PrepareLayout(*data, level == 1));
    RandomStream random(static_cast<uint64_t>(level));
    DealResult d = CreatBoard(places, {10, 3 + level % 8, false, false, level % 4}, random);
    PlayState start(d.board, Tray());
    BotGame game = PlayGame(start);
    PlayState s = start;
    ASSERT_NO_FATAL_FAILURE(ExpectMethodsAgree(s.board, name, 0, "dealt"));
    for (size_t k = 0; k < game.taps.size(); ++k) {
      ASSERT_TRUE(s.TapAndLand(game.taps[k])) << name << " tap " << k;
      ASSERT_NO_FATAL_FAILURE(ExpectMethodsAgree(s.board, name, k + 1, "landed"));
      if (k % 25 == 12 && s.status == PlayStatus::kPlaying) {
        PlayState side = s;
        if (side.Recall()) {
          ASSERT_NO_FATAL_FAILURE(ExpectMethodsAgree(side.board, name, k + 1, "recall"));
        }
        side.Exchange(random);
        ASSERT_NO_FATAL_FAILURE(ExpectMethodsAgree(side.board, name, k + 1, "exchange"));
      }
    }
    ++layouts;
  }
  EXPECT_EQ(layouts, 165);
}

// Random layered boards on the 50-unit grid: the frozen graph follows the board's own recompute
// through a random sequence of removals, for both methods.
TEST(RulesCoverTest, GraphFollowsRemovals) {
  std::mt19937 gen(11);
  for (auto method : {CoverMethod::kBoxes, CoverMethod::kPositionKeys}) {
    for (int round = 0; round < 12; ++round) {
      std::vector<Tile> tiles;
      std::uniform_int_distribution<int> c(-5, 5);
      for (int layer = 0; layer < 5; ++layer)
        for (int i = 0; i < 25; ++i) tiles.push_back({50 * c(gen), 50 * c(gen), layer, 1});
      BoardState board(tiles, method);
      CoverGraph graph(board);
      while (!board.Empty()) {
        for (int32_t t : board.order()) {
          bool blocked = false;
          for (int32_t u : graph.CoverersOf(t)) blocked |= board.OnBoard(u);
          ASSERT_EQ(!blocked, board.able(t)) << "tile " << t;
        }
        auto order = board.order();
        board.RemoveChess(order[gen() % order.size()]);
      }
    }
  }
}

}  // namespace
}  // namespace tw::rules
