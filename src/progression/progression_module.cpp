/*
 * Registers the controllers of the map, result, chest and pause screens, adds a start-up step that
 * settles a stored win, and fills four slots of OuterScreens with openers.
 */
#include "progression/progression_module.h"

#include "core/outer_screen_opening.h"
#include "platform/startup.h"
#include "platform/templates.h"
#include "progression/game_pause.h"
#include "progression/level_chest.h"
#include "progression/level_failed.h"
#include "progression/level_reward.h"
#include "progression/level_success.h"
#include "progression/map_ui.h"
#include "progression/treasure.h"

namespace tw {

void RegisterProgressionModule() {
  RegisterMapControllers();
  Templates::RegisterControllers<LevelSuccess, LevelFailed, LevelReward, Treasure, GamePause>();
  // A win a kill interrupted is complete now: the level chest takes it into account.
  StartupSteps::Add(90, "stored win", [] { LevelChest::SettleStoredWin(); });
  // Get() must hand out the shared object by reference: code elsewhere opens these screens through
  // the slots set here.
  OuterScreens& outer = OuterScreens::Get();
  outer.levelSuccess = Opening<LevelSuccess>(&ShowLevelSuccess);
  outer.levelFailed = Opening<LevelFailed>(&ShowLevelFailed);
  outer.gamePause = Opening<GamePause>(&ShowGamePause);
  outer.map = Opening<MapUI>(&ShowMap);
}

}  // namespace tw
