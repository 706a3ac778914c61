// One frame of the season page (the pass track and the leaderboard's 100 rows plus the player's own)
// while its list scrolls, against one frame of the home page; the game's logic alone and with the
// headless software draw.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/game_app.h"
#include "modes/leaderboard.h"
#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/harness.h"
#include "platform/main_queue.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/scroll_rect.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "player/game_user_data.h"
#include "shell/home_layout.h"

namespace tw {
namespace {

// The game booted to the home screen on a new player's data folder, signed in (the own row shows).
struct HomeGame {
  std::filesystem::path dir;
  std::unique_ptr<Harness> harness;
  bool ready = false;

  explicit HomeGame(bool draw) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string t = (std::filesystem::temp_directory_path() / "tw-bench-season-XXXXXX").string();
    dir = mkdtemp(t.data());
    Resources::SetDataDir(TW_SOURCE_DATA_DIR);
    Resources::SetPersistentDataPath(dir.string());
    SettingsStore::Open((dir / "settings.db").string());
    AppSettings::Reload();
    AppSettings::OverrideApiUrl("http://127.0.0.1:9");
    WallClock::Set(DateTime::FromCivil(2026, 12, 23, 10, 0, 0));
    Random::Seed(1234);
    harness = std::make_unique<Harness>(draw);
    if (!GameApp::Boot(harness->engine())) return;
    ready = harness->StepUntil(
        [&] {
          Node* l = harness->Find("LoadingCanvas/Loading");
          return l && !l->activeSelf();
        },
        15);
    if (ready) {
      GameUserData::instance().LogSuccess("Bench", true);
      harness->Step(0.5f);
    }
  }
  ~HomeGame() {
    GameApp::Shutdown();
    harness.reset();
    MainQueue::Drain();
    SettingsStore::Close();
    Templates::ClearCache();
    WallClock::UseSystem();
    std::filesystem::remove_all(dir);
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
