// One frame of the real game's logic on a 300-tile board (level 405), idle and with the bot playing:
// the whole loop as the game runs it, beside the engine bench's flat tree of 300 tweened pictures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/game_app.h"
#include "core/auto_player.h"
#include "core/base_game_play.h"
#include "core/game_board_builder.h"
#include "core/game_manager.h"
#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/harness.h"
#include "platform/main_queue.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/templates.h"

namespace tw {
namespace {

constexpr int kLevel = 405;

// A new player's data folder, the game booted past its loading screen and level 405 on the board.
struct RealGame {
  std::filesystem::path dir;
  std::unique_ptr<Harness> harness;
  bool ready = false;

  RealGame() {
    std::string t = (std::filesystem::temp_directory_path() / "tw-bench-game-XXXXXX").string();
    dir = mkdtemp(t.data());
    Resources::SetDataDir(TW_SOURCE_DATA_DIR);
    Resources::SetPersistentDataPath(dir.string());
    SettingsStore::Open((dir / "settings.db").string());
    AppSettings::Reload();
    AppSettings::OverrideApiUrl("http://127.0.0.1:9");
    WallClock::Set(DateTime::FromCivil(2026, 12, 23, 10, 0, 0));
    Random::Seed(1234);
    harness = std::make_unique<Harness>(/*draw=*/false);
    if (!GameApp::Boot(harness->engine())) return;
    if (!harness->StepUntil(
            [&] {
              Node* l = harness->Find("LoadingCanvas/Loading");
              return l && !l->activeSelf();
            },
            15))
      return;
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    gm->currentLevelID = kLevel;
    gm->GameStart();
    ready = harness->StepUntil(
        [] {
          BaseGamePlay* play = BaseGamePlay::Find();
          GameBoardBuilder* board = GameBoardBuilder::Find();
          return play && board && play->started() && !board->arriving();
        },
        10);
  }
  ~RealGame() {
    GameApp::Shutdown();
    harness.reset();
    MainQueue::Drain();
    SettingsStore::Close();
    Templates::ClearCache();
    WallClock::UseSystem();
    std::filesystem::remove_all(dir);
  }
  int tiles() const {
    GameBoardBuilder* board = GameBoardBuilder::Find();
    return board ? board->TileTotal() : 0;
  }
};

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
