// Avatars and frames.
#include "player/avatar_manager.h"

#include <algorithm>
#include <cstdint>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "player/game_user_data.h"
#include "player/map_progress.h"

namespace tw {
namespace {

// The thirteen heads: faces that differ in colour and outline at badge size. Each is drawn on the
// portrait's disc; the frames are our own ring pictures under data/Avatar/.
constexpr const char* kHeads[AvatarManager::AvatarCount] = {"1F60A", "1F60E", "1F913", "1F920", "1F973",
                                                            "1F47D", "1F916", "1F431", "1F436", "1F98A",
                                                            "1F43C", "1F438", "1F984"};

// C++'s % keeps the sign of n, so adding m and taking the remainder again brings a negative index
// into range: -1 with m = 13 gives 12, and 14 gives 1. m must be above 0.
int32_t Mod(int32_t n, int32_t m) { return ((n % m) + m) % m; }

}  // namespace

bool AvatarManager::AvatarInfoModel::isUnlock() const {
  switch (unlockType) {
    case UnlockType::facebook:
      // Follows the current sign-in state, so signing out locks the entry again.
      return GameUserData::instance().data.isLogged;
    case UnlockType::star:
      // Strictly more: exactly the price is not enough.
      return (MapProgress::Current() ? MapProgress::Current()->AllStarCount() : 0) > unlockCount;
    default:
      // Free, coin and chip entries share this test: 3 chips of 5 stay locked, 5 of 5 unlock.
      return collectCount >= unlockCount;
  }
}

std::string AvatarManager::FilePath() { return Resources::PersistentDataPath() + localPath; }

void AvatarManager::ReadFromLocal() {
  data = {};
  if (RecordFile::Load(FilePath(), data) == LoadResult::Loaded) return;
  // GetLocalModel appends, so the lists must be empty whatever the failed load left in them.
  data = {};
  GetLocalModel();  // not saved until the first change
}

void AvatarManager::GetLocalModel() {
  auto text = Resources::LoadText("Avatar");
  Json rows = text ? ParseJson(*text).value_or(Json()) : Json();
  if (!rows.is_array()) {
    Log::Error("Avatar table missing or not a JSON array");
    return;
  }
  for (const Json& r : rows) {
    AvatarInfoModel m;
    m.id = r.value("id", 0);
    m.unlockType = static_cast<UnlockType>(r.value("unlockType", 0));
    m.unlockCount = r.value("unlockCount", 0);
    m.avatarType = static_cast<AvatarType>(r.value("avatarType", 0));
    m.collectCount = r.value("collectCount", 0);
    (m.avatarType == AvatarType::frame ? data.frameModels : data.avatarModels).push_back(m);
  }
}

bool AvatarManager::SaveToLocal() { return RecordFile::Save(FilePath(), data); }

std::string AvatarManager::AvatarSprite(int32_t index) {
  return std::string("emoji/") + kHeads[Mod(index, AvatarCount)];
}
std::string AvatarManager::FrameSprite(int32_t index) {
  return "Avatar/frame_" + std::to_string(Mod(index, FrameCount)) + ".png";
}
// A chip shows the same picture as what it collects toward; the screens badge it as a chip.
std::string AvatarManager::AvatarChipSprite(int32_t index) { return AvatarSprite(index); }
std::string AvatarManager::FrameChipSprite(int32_t index) { return FrameSprite(index); }

void AvatarManager::Changed() {
  if (OnAvatarChange.HandlerCount() > 0) OnAvatarChange.Raise();
}

// GameUserData stores and saves the index; the event comes after, so handlers read the new choice.
void AvatarManager::ChangeAvatar(int32_t index) {
  GameUserData::instance().ChangeAvatar(index);
  Changed();
}

void AvatarManager::ChangeFrame(int32_t index) {
  GameUserData::instance().ChangeFrame(index);
  Changed();
}

// Adds the whole price to collectCount, so a coin entry at 0 of 500 reaches 500 and passes
// isUnlock. model must be an element of data's lists, as Ordered hands out, or the save misses the
// change.
void AvatarManager::UnlockAvatar(AvatarInfoModel& model) {
  if (model.id < 0) return;
  model.collectCount += model.unlockCount;
  SaveToLocal();
  Changed();
}

void AvatarManager::GetChip(const AvatarReward& reawrdModel) {
  if (reawrdModel.id < 0) return;
  auto& list = reawrdModel.avatarType == AvatarType::frame ? data.frameModels : data.avatarModels;
  if (reawrdModel.id >= static_cast<int32_t>(list.size())) {
    Log::Error("chip reward for entry " + std::to_string(reawrdModel.id) + ", which the table lacks");
    return;
  }
  // Saturating: a stored count may already stand anywhere in the 32-bit range.
  int32_t& pieces = list[static_cast<size_t>(reawrdModel.id)].collectCount;
  pieces =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{pieces} + reawrdModel.count, INT32_MIN, INT32_MAX));
  SaveToLocal();
  Changed();
}

// The pointers lead into data's vectors, so reloading or adding entries makes them dangle; take a
// fresh list after that.
std::vector<AvatarManager::AvatarInfoModel*> AvatarManager::Ordered(AvatarType type) {
  auto& list = type == AvatarType::frame ? data.frameModels : data.avatarModels;
  std::vector<AvatarInfoModel*> out;
  for (auto& m : list)
    if (m.isUnlock()) out.push_back(&m);
  for (auto& m : list)
    if (!m.isUnlock()) out.push_back(&m);
  return out;
}

}  // namespace tw
