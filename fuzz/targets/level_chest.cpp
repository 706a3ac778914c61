// The stored win "LevelChestPending" (the chest bar and a chest not yet collected) as the game reads
// it at start and on the chest screen, then the chest's collection through the grant journal.
// Properties: nothing the sanitizers catch; the bar is always on the bar; a collected chest is gone.
#include "progression/level_chest.h"

#include "player/game_user_data.h"
#include "record_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPersistent = tw::fuzz::RecordSetUp("chest");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  GameUserData& user = GameUserData::instance();
  user.data = UserData{};
  user.ReadFromLocal();
  SettingsStore::SetString(LevelChest::kKey, std::string(reinterpret_cast<const char*>(bytes), size));
  const int32_t bar = LevelChest::StoredBar();
  TW_FUZZ_CHECK(bar >= 0 && bar < LevelChest::kStarsPerChest);
  const auto stored = LevelChest::Read();
  const bool paid = LevelChest::Collect(2);
  TW_FUZZ_CHECK(paid == (stored && stored->chest));
  TW_FUZZ_CHECK(!LevelChest::Read() || !LevelChest::Read()->chest);
  SettingsStore::SetString(LevelChest::kKey, std::string(reinterpret_cast<const char*>(bytes), size));
  LevelChest::SettleStoredWin();
  return 0;
}
