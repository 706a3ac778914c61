// Layout loading.
#include "core/game_progress_manager.h"

#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "progression/maps/map_manager.h"

namespace tw {

std::optional<GamePlayData> GameProgressManager::LoadLayout(int32_t layout, int32_t levelID) {
  std::string name = "Levels/" + std::to_string(layout);
  Log::Info("file name:" + name);
  auto text = Resources::LoadText(name);
  if (!text) {
    Log::Error("layout " + name + " is missing");
    return std::nullopt;
  }
  Log::Info("File:" + *text);
  std::vector<std::string> errors;
  auto data = rules::ReadLayout(*text, name, errors);
  if (!data) {
    // Refused like a missing file (the level goes home); the first fault names the file and the field.
    Log::Error(errors.front());
    return std::nullopt;
  }
  return rules::PrepareLayout(std::move(*data), levelID == 1);
}

std::optional<GamePlayData> GameProgressManager::GetNowLevelData() {
  int32_t level = GameManager::HasInstance() ? GameManager::instance()->currentLevelID : 1;
  return LoadLayout(MapManager::instance().NowLevelFileMap(), level);
}

std::optional<GamePlayData> GameProgressManager::GetBattleLevelData(int32_t battleMap) {
  // The first-level test looks at the normal level number, not at the battle's map.
  int32_t level = GameManager::HasInstance() ? GameManager::instance()->currentLevelID : 1;
  return LoadLayout(MapManager::instance().NowBattleFileMap(battleMap), level);
}

}  // namespace tw
