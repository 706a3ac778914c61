// Progression's module: maps, results, chests and pause, and the openers the level screen uses.
#pragma once

namespace tw {

void RegisterProgressionModule();

}  // namespace tw
