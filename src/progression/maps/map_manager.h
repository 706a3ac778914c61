// Levels grouped into maps: the level difficulty table, the best stars per level and the map reached.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/record_file.h"
#include "platform/singleton.h"
#include "player/map_progress.h"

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
TW_JSON_RECORD(GameLevelDifficultyData, ID, MapID, LevelID, Map, Difficulty, BaseGold, StarGold1, StarGold2,
               StarGold3)
TW_JSON_STRICT_RECORD(GameLevelDifficultyData, ID, MapID, LevelID, Map, Difficulty, BaseGold, StarGold1,
                      StarGold2, StarGold3)

// Reads the level table strictly: every row holds every field as a 32-bit integer, ID is the row's
// position + 1, MapID a map of the game (1 to the map count), LevelID, Map and Difficulty from 1 and
// the coins not negative. nullopt with one line per fault ("level table Level: row 3.MapID: ...").
std::optional<std::vector<GameLevelDifficultyData>> ReadLevelTable(std::string_view text,
                                                                   std::vector<std::string>& errors);

// Best stars of one level, 0..3 (0 also for a level not won yet).
struct MapData {
  int32_t star = 0;
  RecordExtras otherMembers{};  // members of later builds, written back as read
};
// The progress record of "/MapCache.dat": one entry per level, in level order.
struct AllMapsData {
  std::vector<MapData> levelDatas;
  RecordExtras otherMembers{};
};

inline const RecordDesc& RecordDescOf(RecordTag<MapData>) {
  static const RecordDesc d =
      RecordLayout<MapData>("MapData").Field("star", &MapData::star).OtherMembers(&MapData::otherMembers);
  return d;
}
inline const RecordDesc& RecordDescOf(RecordTag<AllMapsData>) {
  static const RecordDesc d = RecordLayout<AllMapsData>("AllMapsData")
                                  .Field("levelDatas", &AllMapsData::levelDatas)
                                  .OtherMembers(&AllMapsData::otherMembers);
  return d;
}

class MapManager : public Singleton<MapManager>, public MapProgress {
 public:
  static constexpr const char* kMaxMapKey = "Max-Map";

  MapManager() { MapProgress::Register(this); }
  ~MapManager() override { MapProgress::Unregister(this); }

  std::map<int32_t, std::vector<GameLevelDifficultyData>> levelsData;
  std::vector<GameLevelDifficultyData> levelData;
  AllMapsData data;
  static constexpr const char* localPath = "/MapCache.dat";
  std::vector<std::string> mapNames = {
      "Carnation", "Red rose",  "Iris",  "Cornflower", "Chinese rose", "Ashflower", "Convallaria",
      "Pansy",     "Sunflower", "Tulip", "Geranium",   "Flax",         "Crabapple", "Cactus",
      "Peony",     "Cuckoo",    "Lily",  "Magnolia",   "Jasmine",      "Higanbana", "Clivia"};

  // The table, then the stored progress.
  void Init();
  // Reads the table (ReadLevelTable); false, an empty table and the error lines when it is missing or
  // has any fault.
  bool InitLevelDifficultyData();
  // The stored record, or a fresh one of zero stars (not saved until the first win). A record shorter
  // than the table (the game gained levels) is extended with zero-star entries.
  void ReadFromLocal();
  // False when the file could not be written (the record in memory keeps the change).
  bool SaveToLocal();
  static std::string FilePath();

  // A win with `star` stars: keeps the best, saves only when it improved. Levels outside the table
  // are ignored.
  void FinishLevel(int32_t levelID, int32_t star);
  // Best stars of a level; 0 for a level outside the record.
  int32_t GetStar(int32_t levelID) const;
  // Stars from level 1 on, up to the first level without stars (later levels are not counted).
  int32_t AllStarCount() const override;
  // Stars earned on the map's levels, "/", three per level: "17/60".
  std::string StarStringWithMapID(int32_t mapID) const;

  // The highest map whose arrival the map screen has shown ("Max-Map", 1 until then).
  static int32_t OldMaxMap();
  static void SetNewMaxMap(int32_t nowMap);
  // The current and the highest level, answered by the game controller while it runs (both null
  // otherwise: level 1).
  static void SetLevelSources(std::function<int32_t()> current, std::function<int32_t()> max);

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
  bool IsMapUnlock(int mapIndex) const override;

 private:
  // Makes the record hold at least one entry per table row.
  void FitRecordToTable();
  GameLevelDifficultyData empty_;
};

}  // namespace tw
