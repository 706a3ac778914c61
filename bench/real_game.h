// The real game booted headless on a stepped clock (on its home page, or with a 300-tile level, 405,
// on the board), for the benches that measure the game's own frame rather than a synthetic tree.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/game_app.h"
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

namespace tw::bench {

inline constexpr int kLevel = 405;

// A new player's data folder and the game booted headless past its loading screen, on the home page.
struct BootedGame {
  std::filesystem::path dir;
  std::unique_ptr<Harness> harness;
  bool booted = false;

  explicit BootedGame(bool draw = false) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string t = (std::filesystem::temp_directory_path() / "tw-bench-game-XXXXXX").string();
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
    booted = harness->StepUntil(
        [&] {
          Node* l = harness->Find("LoadingCanvas/Loading");
          return l && !l->activeSelf();
        },
        15);
  }
  ~BootedGame() {
    GameApp::Shutdown();
    harness.reset();
    MainQueue::Drain();
    SettingsStore::Close();
    Templates::ClearCache();
    WallClock::UseSystem();
    std::filesystem::remove_all(dir);
  }
};

// The booted game with level 405 on the board.
struct RealGame : BootedGame {
  bool ready = false;

  RealGame() {
    if (!booted) return;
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
  int tiles() const {
    GameBoardBuilder* board = GameBoardBuilder::Find();
    return board ? board->TileTotal() : 0;
  }
};

}  // namespace tw::bench
