// The difficulty curve over the maps: board size, kinds and the bot's share per level, with breathers.
#pragma once
#include <vector>

namespace tw::levels {

struct LevelPlan {
  int tiles = 0;                   // target board size
  int minKinds = 3, maxKinds = 3;  // the table's Difficulty lies in this range
  double botShare = 1.0;           // the share of deals the test bot should win
  bool breather = false;           // the easy level after a hard streak
};

// Map 1..21, level 1..LevelsInMap(map) within it.
LevelPlan PlanLevel(int mapId, int levelInMap);

// The sizes the layout pool is picked for (one layout per entry).
std::vector<int> LayoutTargets();

}  // namespace tw::levels
