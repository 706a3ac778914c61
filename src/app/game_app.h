// Builds the running game in an engine: registers the screen controllers and creates the start
// screen (game controller, loading screen, home screen).
#pragma once
#include "platform/engine.h"

namespace tw {

class GameApp {
 public:
  // Every controller class that the templates in data/ui name.
  static void RegisterControllers();
  // The start screen under the scene root; nullptr (with an error line) when it cannot be built.
  static Node* Boot(Engine& engine);
  // Ends the run's managers, so that the next run (each test case) starts afresh.
  static void Shutdown();
};

}  // namespace tw
