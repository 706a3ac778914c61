// One frame of the real game's logic on a 300-tile board (level 405), idle and with the bot playing:
// the whole loop as the game runs it, beside the engine bench's flat tree of 300 tweened pictures.
#include <benchmark/benchmark.h>

#include "core/auto_player.h"
#include "real_game.h"

namespace tw {
namespace {

using bench::RealGame;

void RunFrames(benchmark::State& state, bool bot) {
  RealGame game;
  if (!game.ready) {
    state.SkipWithError("level 405 did not start");
    return;
  }
  state.counters["tiles"] = game.tiles();
  if (bot) AutoPlayer::instance();
  Engine& engine = game.harness->engine();
  for (auto _ : state) engine.Frame(1.f / 60, false);
  if (bot) state.counters["levels_finished"] = AutoPlayer::instance()->levelsFinished();
}

void BM_GameFrame300Idle(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_GameFrame300Idle)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// 3000 frames are 50 s of play: the bot taps twice a second, so tiles fly, match and uncover others.
void BM_GameFrame300Bot(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_GameFrame300Bot)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
}  // namespace tw
