/*
 * Adds the start-up step that loads the level table and stored progress.
 */
#include "progression/maps/maps_module.h"

#include "platform/startup.h"
#include "progression/maps/map_manager.h"

namespace tw {

void RegisterMapsModule() {
  StartupSteps::Add(40, "maps", [] { MapManager::instance().Init(); });
}

}  // namespace tw
