// Levels grouped into maps: the level difficulty table and lookups by level number.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "platform/json.h"

namespace tw {

// One row of the level difficulty table "Level".
struct GameLevelDifficultyData {
  int32_t ID = 0;
  int32_t MapID = 0;
  int32_t LevelID = 0;
  int32_t Map = 0;
  int32_t Difficulty = 3;
  int32_t BaseGold = 0;
  int32_t StarGold1 = 0;
  int32_t StarGold2 = 0;
  int32_t StarGold3 = 0;
};
TW_JSON_RECORD(GameLevelDifficultyData, ID, MapID, LevelID, Map, Difficulty, BaseGold, StarGold1, StarGold2, StarGold3)

class MapManager : public Singleton<MapManager> {
 public:
  std::map<int32_t, std::vector<GameLevelDifficultyData>> levelsData;
  std::vector<GameLevelDifficultyData> levelData;
  std::vector<std::string> mapNames = {"Carnation", "Red rose",   "Iris",     "Cornflower", "Chinese rose", "Ashflower",
                                       "Convallaria", "Pansy",    "Sunflower", "Tulip",     "Geranium",     "Flax",
                                       "Crabapple", "Cactus",     "Peony",    "Cuckoo",     "Lily",         "Magnolia",
                                       "Jasmine",   "Higanbana",  "Clivia"};

  void Init();
  // Reads the table; false (and an error line) when it is missing or not an array of rows.
  bool InitLevelDifficultyData();

  // The row of a global level number, clamped into the table so that no lookup runs past it.
  const GameLevelDifficultyData& RowOf(int32_t levelID) const;
  int32_t LevelCount() const { return static_cast<int32_t>(levelData.size()); }

  int32_t NowLevelFileMap() const;
  int32_t NowBattleFileMap(int32_t battleMap) const;
  int32_t MaxLevelMapID() const;
  std::string MaxLevelTitle() const;
  std::string CurrentLevelTitle() const;
  std::string LevelTitle(int32_t levelID) const;
  const std::vector<GameLevelDifficultyData>& GetLevelData(int32_t mapID) const;
  std::string MapName(int mapIndex) const;
  std::string NowMapName() const;
  bool IsLevelUnlock(int32_t levelID) const;
  bool IsMapUnlock(int mapIndex) const;

 private:
  GameLevelDifficultyData empty_;
};

}  // namespace tw
