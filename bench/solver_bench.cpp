// The level tool's exact search, per deal, on a small, a middle and the largest shipped board: the
// report's run time is the sum of these over every level and deal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/rules/level_layout.h"
#include "level_set.h"
#include "solver.h"

namespace {

using namespace tw::levels;

const LevelSet& Shipped() {
  static const LevelSet set = LoadLevelSet(TW_SOURCE_DATA_DIR);
  return set;
}

int TilesOf(int level) {
  auto layout = PreparedLayoutOf(Shipped(), level);
  return layout ? tw::rules::TileCount(*layout) : 0;
}

// The first level past the lessons with about `tiles` tiles; 0: the largest board, with the most
// kinds among those; -1: the last level, which the game deals with every picture of the skin.
int LevelNear(int tiles) {
  const int count = static_cast<int>(Shipped().table.size());
  if (tiles < 0) return count;
  int best = 0;
  long bestOff = 1L << 40;
  for (int level = 11; level < count; ++level) {
    const int n = TilesOf(level);
    const long off = tiles > 0 ? std::abs(n - tiles) : -(n * 100L + KindsDealt(Shipped(), level));
    if (off < bestOff) best = level, bestOff = off;
  }
  return best;
}

// One iteration is one deal's search; the deals cycle through seeds 1..32, as the report deals them.
void BM_SolveDeal(benchmark::State& state) {
  const int level = LevelNear(static_cast<int>(state.range(0)));
  std::vector<Puzzle> puzzles;
  for (uint64_t seed = 1; seed <= 32; ++seed)
    if (auto deal = DealLevel(Shipped(), level, seed)) puzzles.push_back(PuzzleFromBoard(deal->board));
  if (puzzles.empty()) {
    state.SkipWithError("no shipped level to search");
    return;
  }
  size_t i = 0;
  int64_t wins = 0, deals = 0, nodes = 0;
  for (auto _ : state) {
    auto result = Solve(puzzles[i++ % puzzles.size()]);
    wins += result.verdict == Verdict::kWin;
    nodes += result.nodes;
    ++deals;
    benchmark::DoNotOptimize(result.taps.data());
  }
  state.SetLabel("level " + std::to_string(level) + ", " + std::to_string(puzzles[0].tileCount) + " tiles, " +
                 std::to_string(puzzles[0].kindCount) + " kinds");
  state.counters["win_share"] = deals ? static_cast<double>(wins) / deals : 0;
  state.counters["positions"] = deals ? static_cast<double>(nodes) / deals : 0;
}
// Small (~40 tiles), middle (~150), the largest board shipped, and the last level.
BENCHMARK(BM_SolveDeal)->Arg(40)->Arg(150)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond);

// The shipped level whose first deals take the search the most positions.
int HardestLevel() {
  static const int hardest = [] {
    int best = 0;
    int64_t most = -1;
    for (int level = 11; level <= static_cast<int>(Shipped().table.size()); ++level) {
      int64_t nodes = 0;
      for (uint64_t seed = 1; seed <= 3; ++seed)
        if (auto deal = DealLevel(Shipped(), level, seed)) nodes += Solve(PuzzleFromBoard(deal->board)).nodes;
      if (nodes > most) most = nodes, best = level;
    }
    return best;
  }();
  return hardest;
}

// What each pruning saves on the hardest level, one pruning off at a time (0: all on; 1: no
// interchangeable tiles; 2: no bound; 3: no memory of dead positions), under the same budget.
void BM_SolvePruning(benchmark::State& state) {
  const int level = HardestLevel();
  std::vector<Puzzle> puzzles;
  for (uint64_t seed = 1; seed <= 16; ++seed)
    if (auto deal = DealLevel(Shipped(), level, seed)) puzzles.push_back(PuzzleFromBoard(deal->board));
  if (puzzles.empty()) {
    state.SkipWithError("no shipped level to search");
    return;
  }
  SolveLimits limits;
  limits.interchangeable = state.range(0) != 1;
  limits.bound = state.range(0) != 2;
  limits.memo = state.range(0) != 3;
  size_t i = 0;
  int64_t wins = 0, deals = 0, nodes = 0;
  for (auto _ : state) {
    auto result = Solve(puzzles[i++ % puzzles.size()], limits);
    wins += result.verdict == Verdict::kWin;
    nodes += result.nodes;
    ++deals;
  }
  static const char* kNames[] = {"all prunings", "no interchangeable tiles", "no bound", "no memory"};
  state.SetLabel(std::string(kNames[state.range(0)]) + ", level " + std::to_string(level));
  state.counters["win_share"] = deals ? static_cast<double>(wins) / deals : 0;
  state.counters["positions"] = deals ? static_cast<double>(nodes) / deals : 0;
}
BENCHMARK(BM_SolvePruning)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
