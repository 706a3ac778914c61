// Level difficulty table and the player's stars.
#include "progression/maps/map_manager.h"

#include <algorithm>

#include "platform/localization.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "services/game_config_key.h"

namespace tw {

void MapManager::Init() {
  // The table has to come first: ReadFromLocal sizes the record by the number of table rows, and
  // with an empty table it would add no entries for new levels.
  InitLevelDifficultyData();
  ReadFromLocal();
}

std::optional<std::vector<GameLevelDifficultyData>> ReadLevelTable(std::string_view text,
                                                                   std::vector<std::string>& errors) {
  int32_t position = 0;  // rows are read in order
  return ReadRows<GameLevelDifficultyData>(
      text, "level table Level", errors,
      [&position](const Json& j, GameLevelDifficultyData& d, strict::Reader& r, const std::string& at) {
        // Counted before any early return, so a faulty row still takes up its position and the
        // rows after it are compared with the right number.
        ++position;
        size_t before = r.errors().size();
        ReadStrict(j, d, r, at);
        // A row whose fields could not be read properly skips the range checks, which would
        // otherwise report values that never came from the table.
        if (r.errors().size() != before) return;
        // Each failed check adds its own line and the row goes on, so one pass can report several
        // faults of the same row.
        auto check = [&](bool ok, const char* field, const std::string& what) {
          if (!ok) r.Fail(at + "." + field, what);
        };
        // RowOf finds a level by its position and the star record is indexed by ID, so the two
        // must agree: the third row has to carry ID 3.
        check(d.ID == position, "ID",
              std::to_string(d.ID) + ", must be its position " + std::to_string(position));
        check(
            d.MapID >= 1 && d.MapID <= GameConfigKey::mapCount, "MapID",
            std::to_string(d.MapID) + " is not a map (1 to " + std::to_string(GameConfigKey::mapCount) + ")");
        check(d.LevelID >= 1, "LevelID", std::to_string(d.LevelID) + " is below 1");
        check(d.Map >= 1, "Map", std::to_string(d.Map) + " names no layout (from 1)");
        check(d.Difficulty >= 1, "Difficulty", std::to_string(d.Difficulty) + " is below 1");
        for (auto [field, v] : {std::pair{"BaseGold", d.BaseGold},
                                {"StarGold1", d.StarGold1},
                                {"StarGold2", d.StarGold2},
                                {"StarGold3", d.StarGold3}})
          check(v >= 0, field, std::to_string(v) + " is negative");
      });
}

bool MapManager::InitLevelDifficultyData() {
  // Cleared before anything can fail, so after either error LevelCount() is 0 and RowOf answers
  // with empty_.
  levelData.clear();
  levelsData.clear();
  auto text = Resources::LoadText("Level");
  if (!text) {
    Log::Error("level table \"Level\" is missing");
    return false;
  }
  std::vector<std::string> errors;
  auto rows = ReadLevelTable(*text, errors);
  if (!rows) {
    // A table with a fault is not played from at all: a half-read table would send levels to the
    // wrong layouts and maps.
    LogRowFaults(errors, "level table Level: ", " more faults");
    return false;
  }
  levelData = std::move(*rows);
  // Filled from levelData after the move, since rows no longer holds the table by then. The groups
  // are copies, in table order.
  for (const auto& d : levelData) levelsData[d.MapID].push_back(d);
  return true;
}

std::string MapManager::FilePath() { return Resources::PersistentDataPath() + localPath; }

void MapManager::ReadFromLocal() {
  data = {};
  // A damaged file was moved aside by the loader; both cases start from zero stars.
  // (An unreadable one stays as it is: the loader refuses to save over it in this run.)
  if (RecordFile::Load(FilePath(), data) != LoadResult::Loaded) data = {};
  // Stars outside 0..3 were never given by this game; taken as they stand they overflow the sums.
  for (MapData& d : data.levelDatas) d.star = std::clamp(d.star, 0, 3);
  FitRecordToTable();
}

void MapManager::FitRecordToTable() {
  // Grows but never shrinks: a record longer than the table keeps its extra entries and their
  // stars.
  if (data.levelDatas.size() < levelData.size()) data.levelDatas.resize(levelData.size());
}

bool MapManager::SaveToLocal() { return RecordFile::Save(FilePath(), data); }

void MapManager::FinishLevel(int32_t levelID, int32_t star) {
  if (levelID < 1) return;
  auto i = static_cast<size_t>(levelID - 1);
  // The record may be shorter than the table if it was not fitted after the table was loaded. A
  // level inside the table then gets its entry here; one beyond it is dropped.
  if (i >= data.levelDatas.size()) {
    if (levelID > LevelCount()) return;
    FitRecordToTable();
  }
  MapData& entry = data.levelDatas[i];
  // An equal or lower result leaves both the record and the file alone: with 2 stored, a win with
  // 2 changes nothing and a win with 3 is written.
  if (entry.star >= star) return;
  entry.star = std::min(star, 3);
  SaveToLocal();
}

int32_t MapManager::GetStar(int32_t levelID) const {
  if (levelID < 1 || static_cast<size_t>(levelID) > data.levelDatas.size()) return 0;
  return data.levelDatas[static_cast<size_t>(levelID - 1)].star;
}

int32_t MapManager::AllStarCount() const {
  int32_t total = 0;
  for (const MapData& d : data.levelDatas) {
    // Stars of 3, 2, 0, 3 add up to 5, as the sum stops at the third level.
    if (d.star <= 0) break;
    total += d.star;
  }
  return total;
}

std::string MapManager::StarStringWithMapID(int32_t mapID) const {
  const auto& rows = GetLevelData(mapID);
  int32_t earned = 0;
  // Uses the global ID, not LevelID, which is the number shown within the map. A map without rows
  // gives "0/0".
  for (const auto& r : rows) earned += GetStar(r.ID);
  return std::to_string(earned) + "/" + std::to_string(3 * static_cast<int32_t>(rows.size()));
}

int32_t MapManager::OldMaxMap() { return SettingsStore::GetInt(kMaxMapKey, 1); }
void MapManager::SetNewMaxMap(int32_t nowMap) { SettingsStore::SetInt(kMaxMapKey, nowMap); }

const GameLevelDifficultyData& MapManager::RowOf(int32_t levelID) const {
  if (levelData.empty()) return empty_;
  // Turns a level number from 1 into an index from 0: with 60 rows, level 0 gives index 0 and
  // level 75 gives index 59.
  int32_t i = std::clamp(levelID, 1, LevelCount()) - 1;
  return levelData[static_cast<size_t>(i)];
}

namespace {
// Where the player is: the game controller's counters while it runs, else level 1.
std::function<int32_t()>& CurrentSource() {
  static std::function<int32_t()> source;
  return source;
}
std::function<int32_t()>& MaxSource() {
  static std::function<int32_t()> source;
  return source;
}
// The source is asked on every call and nothing is cached, so titles and unlock checks follow the
// player's progress at once.
int32_t CurrentLevel() { return CurrentSource() ? CurrentSource()() : 1; }
int32_t MaxLevel() { return MaxSource() ? MaxSource()() : 1; }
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
  // Static, so the reference returned for a map without levels outlives the call.
  static const std::vector<GameLevelDifficultyData> none;
  auto it = levelsData.find(mapID);
  return it == levelsData.end() ? none : it->second;
}

std::string MapManager::MapName(int mapIndex) const {
  if (mapIndex < 0 || mapIndex >= static_cast<int>(mapNames.size())) return {};
  return Localization::Get(mapNames[static_cast<size_t>(mapIndex)]);
}

std::string MapManager::NowMapName() const { return MapName(MaxLevelMapID() - 1); }

// RowOf clamps the number, so a level past the end is judged as the last one: with 60 rows, level
// 99 counts as unlocked once the highest level is 60.
bool MapManager::IsLevelUnlock(int32_t levelID) const { return MaxLevel() >= RowOf(levelID).ID; }
// Compares an index from 0 with a MapID from 1: if the highest level is in map 3, indices 0 to 2
// are open.
bool MapManager::IsMapUnlock(int mapIndex) const { return mapIndex < RowOf(MaxLevel()).MapID; }

// Both functions stay in static storage until the next call, so whatever they capture must live
// until they are replaced.
void MapManager::SetLevelSources(std::function<int32_t()> current, std::function<int32_t()> max) {
  CurrentSource() = std::move(current);
  MaxSource() = std::move(max);
}

}  // namespace tw
