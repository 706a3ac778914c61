// Game start-up.
#include "core/game_app.h"

#include "core/game_manager.h"
#include "core/init_manager.h"
#include "core/loading_manager.h"
#include "core/singleton.h"
#include "platform/templates.h"
#include "shell/home_ui.h"

namespace tw {

// Registers three controllers by template name, opens the start screen under the scene root and
// resets the singletons at shutdown.
void GameApp::RegisterControllers() {
  Templates::RegisterController<GameManager>("GameManager");
  Templates::RegisterController<LoadingManager>("LoadingManager");
  Templates::RegisterController<HomeUI>("HomeUI");
}

Node* GameApp::Boot(Engine& engine) {
  // Registration comes first, so the names are known before any template is built.
  RegisterControllers();
  return Templates::Instantiate("StartScreen", engine.scene().root());
}

void GameApp::Shutdown() { Singletons::ResetAll(); }

}  // namespace tw
