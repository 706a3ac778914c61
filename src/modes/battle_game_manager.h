// The battle mode's tables (maps and simulated opponents), the draw of a battle's map and opponent,
// and entering and leaving a battle screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/singleton.h"
#include "player/user_data.h"

namespace tw {

// One row of "Battle/Battlemap": a level whose layout and difficulty row a battle board uses.
struct BattleMap {
  int32_t ID = 0;
  int32_t Mapid = 1;
  bool operator==(const BattleMap&) const = default;
};
TW_JSON_STRICT_RECORD(BattleMap, ID, Mapid)

// The tables read strictly: every row must be complete and in range, or the whole table is refused
// (nullopt, with one message per fault naming the row and field).
std::optional<std::vector<BattleMap>> ReadBattleMapTable(std::string_view text, int32_t levelCount,
                                                         std::vector<std::string>& errors);
std::optional<std::vector<ManInfo>> ReadAiInfoTable(std::string_view text, std::vector<std::string>& errors);

class BattleGameManager : public Singleton<BattleGameManager> {
 public:
  static constexpr const char* kMapTable = "Battle/Battlemap";
  static constexpr const char* kAiTable = "Battle/Aiinfo";

  std::vector<BattleMap> defMapList;
  std::vector<ManInfo> defAiInfoList;
  int32_t battleMap = 1;
  ManInfo randomAI;

  BattleGameManager() { ReadLocal(); }

  void ReadLocal();
  // False (and nothing opens) while either table is missing or refused.
  bool Ready() const { return !defMapList.empty() && !defAiInfoList.empty(); }
  // The number of simulated opponents, which is also the leaderboard's population.
  int32_t AiCount() const { return static_cast<int32_t>(defAiInfoList.size()); }

  void GameStart();
  void GameReset();
  void GameBack();
  const ManInfo& RandomAi();

 private:
  bool PickMap();
};

}  // namespace tw
