// The difficulty curve over the maps: board size, kinds and the bot's share per level, with breathers.
#include "curve.h"

#include <algorithm>
#include <cmath>

#include "generator.h"

namespace tw::levels {

namespace {
constexpr int kSmallest = 21, kLargest = 300;
constexpr int kPoolSize = 170;

int TilesAt(double q) {
  return static_cast<int>(std::lround(kSmallest + (kLargest - kSmallest) * std::pow(q, 0.9)));
}
}  // namespace

LevelPlan PlanLevel(int mapId, int levelInMap) {
  LevelPlan plan;
  if (mapId == 1) {
    // The lessons and the first steps: small boards, few kinds, nothing to lose yet.
    static const int tiles[] = {18, 21, 24, 24, 27, 27, 30, 33, 36, 39};
    static const int kinds[] = {3, 3, 3, 3, 4, 3, 4, 4, 5, 5};
    plan.tiles = tiles[levelInMap - 1];
    plan.minKinds = plan.maxKinds = kinds[levelInMap - 1];
    plan.botShare = 1.0;
    return plan;
  }
  // Streaks of five: the first level of each is a breather after the hard end of the one before.
  const int step = (levelInMap - 1) % 5;
  plan.breather = step == 0;
  const double p = ((mapId - 1) + (levelInMap - 1) / 20.0) / kMapCount;  // 0.05 .. 1
  const double hard = 1.0 - 0.66 * (mapId - 2) / (kMapCount - 2);        // 1.0 on map 2, 0.34 on map 21
  double q = p + 0.02 * (step - 2);
  if (plan.breather) {
    q -= 0.06;
    plan.botShare = std::clamp(hard + 0.35, 0.65, 1.0);
  } else {
    plan.botShare = std::clamp(hard + 0.05 * (2 - step), 0.25, 1.0);
  }
  plan.tiles = TilesAt(std::clamp(q, 0.0, 1.0));
  plan.minKinds = 3 + static_cast<int>(std::lround(8 * p));
  plan.maxKinds = std::min(16, 6 + static_cast<int>(std::lround(10 * p)));
  if (plan.breather) plan.minKinds = std::max(3, plan.minKinds - 2);
  return plan;
}

std::vector<int> LayoutTargets() {
  std::vector<int> t;
  for (int j = 0; j < kPoolSize; ++j) t.push_back(TilesAt(static_cast<double>(j) / (kPoolSize - 1)));
  return t;
}

}  // namespace tw::levels
