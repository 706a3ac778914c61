// Finds, reads and prepares the layout of the level (or battle map) about to be played.
#pragma once
#include <optional>
#include <string>

#include "core/rules/level_layout.h"
#include "platform/singleton.h"

namespace tw {

class GameProgressManager : public Singleton<GameProgressManager> {
 public:
  // The prepared layout of GameManager.currentLevelID; nullopt (and an error line) when the layout is
  // missing, is not a layout, or has an entry too short to use.
  std::optional<GamePlayData> GetNowLevelData();
  std::optional<GamePlayData> GetBattleLevelData(int32_t battleMap);
  // Loading and preparation of layout number `layout` for level `levelID`.
  std::optional<GamePlayData> LoadLayout(int32_t layout, int32_t levelID);

  static void Fix3Multiple(GamePlayData& gameData) { rules::Fix3Multiple(gameData); }
  static void ReSort(GamePlayData& gameData) { rules::ReSort(gameData); }
  static int32_t Fix50(int32_t num) { return rules::Fix50(num); }
};

}  // namespace tw
