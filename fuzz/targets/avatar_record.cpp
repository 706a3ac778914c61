// The attire record "/AvatarCache.dat" as the game reads it at start, then what the attire page
// does with it: which items are owned, their sprites, a choice of avatar and frame, pieces won.
// Properties: nothing the sanitizers catch; what the last change saved reads back as held.
#include "player/avatar_manager.h"
#include "record_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPersistent = tw::fuzz::RecordSetUp("attire");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  fuzz::PutRecord(AvatarManager::FilePath(), bytes, size);
  AvatarManager& attire = AvatarManager::instance();
  attire.Init();
  for (auto* list : {&attire.data.avatarModels, &attire.data.frameModels})
    for (const auto& m : *list) {
      m.owned();
      AvatarManager::AvatarSprite(m.id);
      AvatarManager::FrameSprite(m.id);
      AvatarManager::AvatarChipSprite(m.id);
      AvatarManager::FrameChipSprite(m.id);
    }
  attire.ChangeAvatar(static_cast<int32_t>(size % (AvatarManager::AvatarCount + 2)) - 1);
  attire.GetChip(AvatarReward{static_cast<int32_t>(size % 14),
                              size % 2 ? AvatarType::frame : AvatarType::avatar, size % 3 ? 3 : INT32_MAX});
  TW_FUZZ_CHECK(attire.SaveToLocal());
  fuzz::CheckSaved(AvatarManager::FilePath(), attire.data);
  return 0;
}
