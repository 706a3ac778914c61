// The battle tables as the battle and season pages read them, strictly: the first byte picks the
// table (Battle/Battlemap, Battle/Aiinfo, Battle/BattlePass), the rest is its text; then the pass's
// progress over its steps.
// Properties: nothing the sanitizers catch; a taken table has rows and no faults; a taken pass's
// progress has one share per step, each from 0 to 1.
#include "fuzz_support.h"
#include "json_mutator.h"
#include "modes/battle_game_manager.h"
#include "modes/battle_pass_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tw::fuzz::Quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  std::vector<std::string> errors;
  switch (bytes[0] % 3) {
    case 0:
      if (auto rows = ReadBattleMapTable(text, 165, errors)) TW_FUZZ_CHECK(!rows->empty() && errors.empty());
      break;
    case 1:
      if (auto rows = ReadAiInfoTable(text, errors)) TW_FUZZ_CHECK(!rows->empty() && errors.empty());
      break;
    default:
      if (auto steps = ReadBattlePassTable(text, errors)) {
        TW_FUZZ_CHECK(!steps->empty() && errors.empty());
        for (int32_t trophies : {0, 1, 155, 99999, INT32_MAX}) {
          auto shares = BattlePassManager::Progress(*steps, trophies);
          TW_FUZZ_CHECK(shares.size() == steps->size());
          for (float s : shares) TW_FUZZ_CHECK(s >= 0.f && s <= 1.f);
          for (const BattlePassModel& step : *steps) BattlePassManager::RewardOf(step);
        }
      }
      break;
  }
  return 0;
}
