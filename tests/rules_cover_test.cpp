#include <gtest/gtest.h>

#include <random>

#include "core/rules/board_state.h"
#include "core/rules/cover.h"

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
    bool boxes, keys;
  };
  const Case cases[] = {
      {0, 0, 1, true, false},                              // stacked exactly
      {50, 0, 1, true, false},                             // one-axis offsets
      {0, -50, 1, true, false},  {50, 50, 1, true, true},  // the diagonal half-tile
      {-50, 50, 1, true, true},  {-50, -50, 3, true, true},     {99, 99, 1, true, false},
      {-99, 0, 1, true, false},  {100, 0, 1, false, false},  // exactly a tile apart
      {0, 100, 1, false, false}, {-100, -100, 1, false, false}, {100, 50, 1, false, false},
      {50, 50, 0, false, true},  // same layer: boxes compare layers, keys only board order
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowerCovered(c.dx, c.dy, c.layer, CoverMethod::kBoxes), c.boxes) << c.dx << "," << c.dy;
    EXPECT_EQ(LowerCovered(c.dx, c.dy, c.layer, CoverMethod::kPositionKeys), c.keys) << c.dx << "," << c.dy;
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
