// Battle tables and the way into and out of a battle.
#include "modes/battle_game_manager.h"

#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "player/avatar_manager.h"
#include "progression/maps/map_manager.h"

namespace tw {
namespace {

// One row of the opponents table: an object of exactly these four fields.
void ReadManInfo(const Json& j, ManInfo& m, strict::Reader& r, const std::string& at) {
  // Stops at one fault for the whole row, since a value that is no object has no fields to look
  // up.
  if (!j.is_object()) {
    r.Fail(at, "not an object");
    return;
  }
  strict::Field(j, "ID", m.ID, r, at);
  strict::Field(j, "Name", m.Name, r, at);
  strict::Field(j, "Avatar", m.Avatar, r, at);
  strict::Field(j, "Frame", m.Frame, r, at);
  // A field added to the reads above must be added to this list too, or the rows that carry it are
  // refused.
  strict::NoOtherFields(j, {"ID", "Name", "Avatar", "Frame"}, r, at);
}

}  // namespace

std::optional<std::vector<BattleMap>> ReadBattleMapTable(std::string_view text, int32_t levelCount,
                                                         std::vector<std::string>& errors) {
  return ReadRows<BattleMap>(
      text, "battle table Battlemap", errors,
      [levelCount](const Json& j, BattleMap& m, strict::Reader& r, const std::string& at) {
        // The fault count from before the read shows whether this row added any. The range is
        // checked only for a row that read without faults, as a failed read may leave the default
        // Mapid in place.
        size_t before = r.errors().size();
        ReadStrict(j, m, r, at);
        if (r.errors().size() != before) return;
        // Levels count from 1, so with a levelCount of 50 both 1 and 50 pass while 0 and 51 are
        // refused.
        if (m.Mapid < 1 || m.Mapid > levelCount)
          r.Fail(at + ".Mapid",
                 std::to_string(m.Mapid) + " is not a level (1 to " + std::to_string(levelCount) + ")");
      });
}

std::optional<std::vector<ManInfo>> ReadAiInfoTable(std::string_view text, std::vector<std::string>& errors) {
  return ReadRows<ManInfo>(text, "battle table Aiinfo", errors,
                           [](const Json& j, ManInfo& m, strict::Reader& r, const std::string& at) {
                             size_t before = r.errors().size();
                             ReadManInfo(j, m, r, at);
                             if (r.errors().size() != before) return;
                             if (m.Name.empty()) r.Fail(at + ".Name", "empty");
                             // Pictures count from 0, so the count itself is already out of range:
                             // with 8 pictures, 7 passes and 8 is refused.
                             auto range = [&](const char* field, int32_t v, int32_t count) {
                               if (v < 0 || v >= count)
                                 r.Fail(at + "." + field, std::to_string(v) + " is not a picture (0 to " +
                                                              std::to_string(count - 1) + ")");
                             };
                             range("Avatar", m.Avatar, AvatarManager::AvatarCount);
                             range("Frame", m.Frame, AvatarManager::FrameCount);
                           });
}

// Clears both lists first, so a reload that fails can't leave old rows behind. The tables load
// independently, but Ready() needs both.
void BattleGameManager::ReadLocal() {
  defMapList.clear();
  defAiInfoList.clear();
  // A table missing or refused leaves its list empty (the faults logged).
  auto load = [](const char* table, auto& list, auto read) {
    auto text = Resources::LoadText(table);
    if (!text) {
      Log::Error(std::string("battle table \"") + table + "\" is missing");
      return;
    }
    std::vector<std::string> errors;
    if (auto rows = read(*text, errors))
      list = std::move(*rows);
    else
      LogRowFaults(errors, "", " more battle table faults");
  };
  load(kMapTable, defMapList, [](std::string_view text, std::vector<std::string>& errors) {
    // The level count has to be known by now: if it were 0, no Mapid could pass and the map table
    // would be refused.
    return ReadBattleMapTable(text, MapManager::instance().LevelCount(), errors);
  });
  load(kAiTable, defAiInfoList, ReadAiInfoTable);
}

bool BattleGameManager::PickMap() {
  if (!Ready()) {
    // Without a map and an opponent there is no battle to open; the caller stays where it is.
    Log::Error("battle cannot start: its tables are missing or refused");
    return false;
  }
  // Keeps the row's Mapid, not its ID or its index: a row with ID 7 and Mapid 12 gives 12. Ready()
  // has ruled out an empty list, and the index stays inside it only because Range leaves out its
  // upper bound.
  battleMap = defMapList[static_cast<size_t>(Random::Range(0, static_cast<int>(defMapList.size())))].Mapid;
  return true;
}

// The map is drawn before the screen opens because BattleGamePlay::Start reads battleMap to find
// its layout.
void BattleGameManager::GameStart() {
  if (!PickMap()) return;
  if (GameManager* gm = GameManager::instance()) gm->GameStartBattle();
}

// A replay draws again, so it may be played on a different map.
void BattleGameManager::GameReset() {
  if (!PickMap()) return;
  if (GameManager* gm = GameManager::instance()) gm->ResetBattleGame();
}

void BattleGameManager::GameBack() {
  if (GameManager* gm = GameManager::instance()) gm->PauseBackHome();
}

// Draws a new opponent on each call and returns a reference to the member, so the next call
// changes what earlier callers still refer to. With an empty table the previous value stays, at
// first a default one.
const ManInfo& BattleGameManager::RandomAi() {
  if (!defAiInfoList.empty())
    randomAI = defAiInfoList[static_cast<size_t>(Random::Range(0, static_cast<int>(defAiInfoList.size())))];
  return randomAI;
}

}  // namespace tw
