/*
 * Registers a controller and numbered start-up steps, with tasks and avatars ahead of the player
 * record that may pay into them.
 */
#include "player/player_module.h"

#include "platform/startup.h"
#include "platform/templates.h"
#include "player/avatar_manager.h"
#include "player/collect_anima.h"
#include "player/game_user_data.h"
#include "player/task_manager.h"
#include "player/theme_manager.h"

namespace tw {

void RegisterPlayerModule() {
  Templates::RegisterControllers<CollectAnima>();
  // Precedes step 70, where coins from an interrupted grant report task 5 through AddCoins.
  StartupSteps::Add(10, "tasks", [] { TaskManager::instance().Init(); });
  StartupSteps::Add(20, "avatars", [] { AvatarManager::instance().Init(); });
  StartupSteps::Add(50, "themes", [] { ThemeManager::instance().Init(); });
  // Loading the record completes a pending grant, which settles attire pieces against the lists
  // from step 20.
  StartupSteps::Add(70, "player record", [] { GameUserData::instance().Init(); });
  // Grants a kill interrupted are complete now: the tasks take them into account.
  StartupSteps::Add(80, "task claims", [] { TaskManager::instance().SettleClaims(); });
}

}  // namespace tw
