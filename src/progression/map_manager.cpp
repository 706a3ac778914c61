// Level difficulty table.
#include "progression/map_manager.h"

#include <algorithm>

#include "core/game_manager.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace tw {

void MapManager::Init() { InitLevelDifficultyData(); }

bool MapManager::InitLevelDifficultyData() {
  // Both containers are emptied before the read, so a failed load leaves no rows of an earlier one
  // behind and RowOf answers with empty_.
  levelData.clear();
  levelsData.clear();
  auto text = Resources::LoadText("Level");
  if (!text) {
    Log::Error("level table \"Level\" is missing");
    return false;
  }
  auto j = ParseJson(*text);
  if (!j || !j->is_array()) {
    Log::Error("level table \"Level\" is not a JSON array");
    return false;
  }
  for (auto& row : *j) {
    GameLevelDifficultyData d;
    from_json(row, d);
    levelData.push_back(d);
    // The same row is copied a second time under its map, in table order; a later change to one
    // container does not reach the other.
    levelsData[d.MapID].push_back(d);
  }
  return !levelData.empty();
}

const GameLevelDifficultyData& MapManager::RowOf(int32_t levelID) const {
  if (levelData.empty()) return empty_;
  // Level numbers start at 1 and indices at 0. With 60 rows, level 0 gives index 0 and level 75
  // gives index 59. The empty check above has to come first, because clamp needs its upper bound
  // to be no lower than 1.
  int32_t i = std::clamp(levelID, 1, LevelCount()) - 1;
  return levelData[static_cast<size_t>(i)];
}

namespace {
int32_t CurrentLevel() { return GameManager::HasInstance() ? GameManager::instance()->currentLevelID : 1; }
int32_t MaxLevel() { return GameManager::HasInstance() ? GameManager::instance()->maxLevelID : 1; }
}  // namespace

int32_t MapManager::NowLevelFileMap() const { return RowOf(CurrentLevel()).Map; }
int32_t MapManager::NowBattleFileMap(int32_t battleMap) const { return RowOf(battleMap).Map; }
int32_t MapManager::MaxLevelMapID() const { return RowOf(MaxLevel()).MapID; }

std::string MapManager::LevelTitle(int32_t levelID) const {
  const auto& r = RowOf(levelID);
  return std::to_string(r.MapID) + "-" + std::to_string(r.LevelID);
}
std::string MapManager::MaxLevelTitle() const { return LevelTitle(MaxLevel()); }
std::string MapManager::CurrentLevelTitle() const { return LevelTitle(CurrentLevel()); }

const std::vector<GameLevelDifficultyData>& MapManager::GetLevelData(int32_t mapID) const {
  // Static, so the reference returned for an unknown map stays valid after the call.
  static const std::vector<GameLevelDifficultyData> none;
  auto it = levelsData.find(mapID);
  return it == levelsData.end() ? none : it->second;
}

std::string MapManager::MapName(int mapIndex) const {
  if (mapIndex < 0 || mapIndex >= static_cast<int>(mapNames.size())) return {};
  return Localization::Get(mapNames[static_cast<size_t>(mapIndex)]);
}

std::string MapManager::NowMapName() const { return MapName(MaxLevelMapID() - 1); }

bool MapManager::IsLevelUnlock(int32_t levelID) const { return MaxLevel() >= RowOf(levelID).ID; }
// The index counts from 0 and MapID from 1: when the highest level lies in map 3, indices 0, 1 and
// 2 are open.
bool MapManager::IsMapUnlock(int mapIndex) const { return mapIndex < RowOf(MaxLevel()).MapID; }

}  // namespace tw
