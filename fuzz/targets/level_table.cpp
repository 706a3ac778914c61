// The level table "Level.json" as MapManager reads it at start, then every lookup the screens make
// on it (titles, maps, unlocks, star strings, the map name) and the layouts its first and last rows
// name. Property: nothing the sanitizers catch.
#include "core/game_progress_manager.h"
#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "progression/maps/map_manager.h"

namespace {
std::string gData, gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  fuzz::Quiet();
  gData = fuzz::SubDir("data");
  fuzz::LinkShipped(TW_SOURCE_DATA_DIR, gData, {"Levels", "lang", "ui", "app_settings.json"});
  Resources::SetDataDir(gData);
  gPersistent = fuzz::SubDir("table");
  Resources::SetPersistentDataPath(gPersistent);
  SettingsStore::Open(fuzz::SubDir("settings") + "/settings.db");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  fuzz::WriteFile(gData + "/Level.json", std::string_view(reinterpret_cast<const char*>(bytes), size));

  MapManager& maps = MapManager::instance();
  maps.Init();
  const int32_t count = maps.LevelCount();
  TW_FUZZ_CHECK(maps.data.levelDatas.size() >= static_cast<size_t>(count));
  for (int32_t level = 0; level <= count + 1; ++level) {
    const GameLevelDifficultyData& row = maps.RowOf(level);
    maps.LevelTitle(level);
    maps.IsLevelUnlock(level);
    maps.GetLevelData(row.MapID);
    maps.StarStringWithMapID(row.MapID);
    maps.NowBattleFileMap(level);
  }
  for (int map = -1; map <= static_cast<int>(maps.mapNames.size()); ++map) maps.IsMapUnlock(map);
  maps.NowLevelFileMap();
  maps.MaxLevelMapID();
  maps.MaxLevelTitle();
  maps.CurrentLevelTitle();
  maps.NowMapName();
  maps.FinishLevel(1, 2);

  if (count > 0) {
    GameProgressManager& progress = GameProgressManager::instance();
    progress.LoadLayout(maps.RowOf(1).Map, 1);
    progress.LoadLayout(maps.RowOf(count).Map, count);
  }
  return 0;
}
