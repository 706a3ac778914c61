// One frame's cover test on boards of 100, 300 and 600 tiles: the grid against all pairs, and the
// slow-phone position keys against the grid (the same answer, the cost of one refresh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/rules/cover.h"

namespace {

using tw::rules::CoverProbe;

// Layers of a 9 x 10 grid on the game's 916-unit-wide board, every other layer shifted half a tile,
// as many layers as the tile count needs: more tiles means more layers, as in the late levels.
std::vector<CoverProbe> Board(int tiles) {
  std::vector<CoverProbe> probes;
  for (int layer = 0; static_cast<int>(probes.size()) < tiles; ++layer) {
    float shift = layer % 2 ? 50.f : 0.f;
    int w = layer % 2 ? 8 : 9, h = layer % 2 ? 9 : 10;
    for (int x = 0; x < w && static_cast<int>(probes.size()) < tiles; ++x)
      for (int y = 0; y < h && static_cast<int>(probes.size()) < tiles; ++y)
        probes.push_back({-400.f + shift + 100.f * x, -450.f + shift + 100.f * y, layer, true});
  }
  return probes;
}

void BM_CoverGrid(benchmark::State& state) {
  auto probes = Board(static_cast<int>(state.range(0)));
  std::vector<uint8_t> covered(probes.size());
  tw::rules::CoverTester tester;
  for (auto _ : state) {
    tester.Compute(probes, covered);
    benchmark::DoNotOptimize(covered.data());
  }
  // The all-pairs time of the same frame, measured here so that the ratio comes out of one run.
  std::vector<uint8_t> check(probes.size());
  const int reps = 200;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) {
    tw::rules::ComputeCoverAllPairs(probes, check);
    benchmark::DoNotOptimize(check.data());
  }
  double pairsNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / reps;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) {
    tester.Compute(probes, covered);
    benchmark::DoNotOptimize(covered.data());
  }
  double gridNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / reps;
  if (check != covered) state.SkipWithError("grid and all-pairs disagree");
  state.counters["allpairs_ns"] = pairsNs;
  state.counters["grid_ns"] = gridNs;
  state.counters["speedup"] = pairsNs / gridNs;
  state.counters["ns_per_tile"] = gridNs / static_cast<double>(probes.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CoverGrid)->Arg(100)->Arg(300)->Arg(600)->Complexity(benchmark::oN);

// The slow-phone refresh against the normal phones' test of the same board; both are timed here so
// that the ratio comes out of one run, and their answers must agree.
void BM_CoverPositionKeys(benchmark::State& state) {
  auto probes = Board(static_cast<int>(state.range(0)));
  std::vector<tw::rules::KeyedTile> tiles;
  for (const auto& p : probes)
    tiles.push_back({static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), p.layer});
  std::vector<uint8_t> covered(tiles.size()), check(tiles.size());
  tw::rules::PositionKeyTester keys;
  tw::rules::CoverTester grid;
  for (auto _ : state) {
    keys.Compute(tiles, covered);
    benchmark::DoNotOptimize(covered.data());
  }
  const int reps = 2000;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) {
    grid.Compute(probes, check);
    benchmark::DoNotOptimize(check.data());
  }
  double gridNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / reps;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) {
    keys.Compute(tiles, covered);
    benchmark::DoNotOptimize(covered.data());
  }
  double keysNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / reps;
  if (check != covered) state.SkipWithError("position keys and grid disagree");
  state.counters["grid_ns"] = gridNs;
  state.counters["keys_ns"] = keysNs;
  state.counters["speedup"] = gridNs / keysNs;
  state.counters["ns_per_tile"] = keysNs / static_cast<double>(tiles.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CoverPositionKeys)->Arg(100)->Arg(300)->Arg(600)->Complexity(benchmark::oN);

void BM_CoverAllPairs(benchmark::State& state) {
  auto probes = Board(static_cast<int>(state.range(0)));
  std::vector<uint8_t> covered(probes.size());
  for (auto _ : state) {
    tw::rules::ComputeCoverAllPairs(probes, covered);
    benchmark::DoNotOptimize(covered.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CoverAllPairs)->Arg(100)->Arg(300)->Arg(600)->Complexity(benchmark::oNSquared);

}  // namespace
