// Builds the running game in an engine: registers the screen controllers and creates the start
// screen (game controller, loading screen, home screen).
#pragma once
#include "platform/engine.h"

namespace tw {

class GameApp {
 public:
  // Every module: the controller classes that the templates in data/ui name, the start-up steps in
  // their order, the openers of the screens that lower floors open, and the bot's errands.
  static void RegisterControllers();
  // The start screen under the scene root; nullptr (with an error line) when it cannot be built.
  static Node* Boot(Engine& engine);
  // Ends the run's managers, so that the next run (each test case) starts afresh.
  static void Shutdown();
};

}  // namespace tw
