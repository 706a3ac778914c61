// One frame of the season page (the pass track and the leaderboard's 100 rows plus the player's own)
// while its list scrolls, against one frame of the home page; the game's logic alone and with the
// headless software draw.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/game_app.h"
#include "modes/leaderboard.h"
#include "platform/harness.h"
#include "platform/scroll_rect.h"
#include "player/game_user_data.h"
#include "real_game.h"
#include "shell/home/home_layout.h"

namespace tw {
namespace {

// The game booted to the home screen on a new player's data folder, signed in (the own row shows).
struct HomeGame : bench::BootedGame {
  bool ready = false;

  explicit HomeGame(bool draw) : BootedGame(draw) {
    if (!booted) return;
    GameUserData::instance().LogSuccess("Bench", true);
    harness->Step(0.5f);
    ready = true;
  }
};

void RunPage(benchmark::State& state, int page, bool draw) {
  HomeGame game(draw);
  if (!game.ready) {
    state.SkipWithError("the home screen did not open");
    return;
  }
  HomeLayout::Find()->PressToIndex(page);
  game.harness->Step(0.5f);
  ScrollRect* list = nullptr;
  if (Leaderboard* board = Leaderboard::Find(); board && page == 4) {
    list = board->node()->Find("List")->GetBehaviour<ScrollRect>();
    state.counters["rows"] =
        static_cast<double>(board->scrollContent->childCount() + board->meCell->childCount());
  }
  Engine& engine = game.harness->engine();
  int frame = 0;
  for (auto _ : state) {
    // Up and down the whole list every 4 s.
    if (list) list->SetVerticalNormalizedPosition(std::fabs(std::fmod(frame / 120.f, 2.f) - 1.f));
    ++frame;
    engine.Frame(1.f / 60, draw);
  }
}

void BM_HomePageFrame(benchmark::State& state) { RunPage(state, 2, false); }
BENCHMARK(BM_HomePageFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);
void BM_SeasonPageScrollFrame(benchmark::State& state) { RunPage(state, 4, false); }
BENCHMARK(BM_SeasonPageScrollFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);
void BM_HomePageFrameDrawn(benchmark::State& state) { RunPage(state, 2, true); }
BENCHMARK(BM_HomePageFrameDrawn)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_SeasonPageScrollFrameDrawn(benchmark::State& state) { RunPage(state, 4, true); }
BENCHMARK(BM_SeasonPageScrollFrameDrawn)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace tw
