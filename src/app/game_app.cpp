// Game start-up: every module registers itself, from the bottom floor up, then the start screen is built.
#include "app/game_app.h"

#include "app/loading_manager.h"
#include "core/board_module.h"
#include "modes/modes_module.h"
#include "platform/singleton.h"
#include "platform/templates.h"
#include "player/player_module.h"
#include "progression/maps/maps_module.h"
#include "progression/progression_module.h"
#include "services/services_module.h"
#include "shell/home/home_module.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/home_ports.h"
#include "shell/ui/ui_module.h"

namespace tw {

void GameApp::RegisterControllers() {
  // Lists that the modules add to start empty (each test case boots again); the rest is keyed.
  HomeEntries::Get() = {};
  RegisterPlayerModule();
  RegisterServicesModule();
  RegisterMapsModule();
  RegisterUiModule();
  RegisterBoardModule();
  RegisterProgressionModule();
  RegisterModesModule();
  RegisterHomeModule();
  Templates::RegisterControllers<LoadingManager>();
}

// Runs in a fixed order: controllers, then the audio manager, then the first screen. The
// instance() call discards its result because it is made only for what the first access sets off.
Node* GameApp::Boot(Engine& engine) {
  RegisterControllers();
  // Reads the player's sound switches and starts the music.
  AudioManager::instance();
  // The screen hangs directly under the root of the engine's scene. The node goes back to the
  // caller exactly as Instantiate gives it, and that can be null, so the caller should test it
  // before use.
  return Templates::Instantiate("StartScreen", engine.scene().root());
}

void GameApp::Shutdown() { Singletons::ResetAll(); }

}  // namespace tw
