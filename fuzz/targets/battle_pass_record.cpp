// The season pass "/BattlePassCache.dat" as the game reads it at start, then what the season page
// shows of it (the track's progress, each step's reward, the red dot) and the save.
// Properties: nothing the sanitizers catch; every share of the track is from 0 to 1; what was saved
// reads back as held.
#include "modes/battle_pass_manager.h"
#include "record_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPersistent = tw::fuzz::RecordSetUp("pass");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  fuzz::PutRecord(BattlePassManager::FilePath(), bytes, size);
  BattlePassManager& pass = BattlePassManager::instance();
  pass.data = {};
  pass.Init();
  for (int32_t trophies : {0, 155, 99999, INT32_MAX})
    for (float share : BattlePassManager::Progress(pass.data.modelList, trophies))
      TW_FUZZ_CHECK(share >= 0.f && share <= 1.f);
  for (const BattlePassModel& step : pass.data.modelList) BattlePassManager::RewardOf(step);
  pass.HaveRewardNeddToPay();
  TW_FUZZ_CHECK(pass.SaveToLocal());
  fuzz::CheckSaved(BattlePassManager::FilePath(), pass.data);
  return 0;
}
