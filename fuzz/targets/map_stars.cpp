// The stars record "/MapCache.dat", as the map screen and the level list use it:
// MapManager::ReadFromLocal, then every star lookup and sum, and a win that saves it. The table is
// the shipped one's first two maps, so that a record of a full table is one longer than the table
// (a game that lost levels) and a short one (a game that gained levels) costs little to extend.
// Properties: nothing the sanitizers catch; every level's stars are 0 to 3; a win's record reads back.
#include "fuzz_support.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "progression/maps/map_manager.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  fuzz::Quiet();
  const std::string data = fuzz::SubDir("data");
  fuzz::LinkShipped(TW_SOURCE_DATA_DIR, data, {"Levels", "lang", "ui", "app_settings.json"});
  auto table = ParseJson(fuzz::ReadFile(std::string(TW_SOURCE_DATA_DIR) + "/Level.json"));
  if (!table || !table->is_array() || table->size() < 30) std::abort();
  table->erase(table->begin() + 30, table->end());
  fuzz::WriteFile(data + "/Level.json", table->dump());
  Resources::SetDataDir(data);
  gPersistent = fuzz::SubDir("stars");
  Resources::SetPersistentDataPath(gPersistent);
  SettingsStore::Open(fuzz::SubDir("settings") + "/settings.db");
  if (!MapManager::instance().InitLevelDifficultyData()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  fuzz::WriteFile(MapManager::FilePath(), std::string_view(reinterpret_cast<const char*>(bytes), size));

  MapManager& maps = MapManager::instance();
  maps.ReadFromLocal();
  TW_FUZZ_CHECK(maps.data.levelDatas.size() >= maps.levelData.size());
  for (int32_t level = 1; level <= maps.LevelCount(); ++level) {
    const int32_t star = maps.GetStar(level);
    TW_FUZZ_CHECK(star >= 0 && star <= 3);
  }
  const int32_t all = maps.AllStarCount();
  TW_FUZZ_CHECK(all >= 0 && all <= 3 * static_cast<int64_t>(maps.data.levelDatas.size()));
  for (int32_t map = 0; map <= static_cast<int32_t>(maps.levelsData.size()) + 1; ++map)
    maps.StarStringWithMapID(map);

  // A better result saves the record.
  const int32_t won = 1 + static_cast<int32_t>(size % static_cast<size_t>(maps.LevelCount()));
  const bool improves = maps.GetStar(won) < 3;
  maps.FinishLevel(won, 3);
  TW_FUZZ_CHECK(maps.GetStar(won) == 3);
  if (improves) {
    AllMapsData stored;
    TW_FUZZ_CHECK(RecordFile::Load(MapManager::FilePath(), stored) == LoadResult::Loaded);
    TW_FUZZ_CHECK(RecordFile::Encode(stored) == RecordFile::Encode(maps.data));
  }
  return 0;
}
