// Avatars and frames: which the player owns (the record "/AvatarCache.dat", built from the "Avatar"
// table until the first change), how each is unlocked, and their pictures.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/record_file.h"
#include "platform/singleton.h"
#include "player/user_data.h"

namespace tw {

// Keeps two lists of unlockable pictures, portraits and frames, with the progress made toward each
// entry. Init fills data from the saved record or, failing that, from the table, and has to run
// before the lists are used. GetChip and UnlockAvatar raise an entry's collectCount, save the
// record and raise OnAvatarChange; isUnlock then judges the entry by its counts or by state kept
// elsewhere. The player's current choice is held by GameUserData, and the sprite methods turn an
// index into a picture name without touching data.
class AvatarManager : public Singleton<AvatarManager> {
 public:
  // Table rows are cast to these numbers, so renumbering them changes the meaning of existing
  // rows.
  enum class UnlockType : int32_t { free = 0, coins = 1, chip = 2, star = 3, facebook = 4 };
  using AvatarType = tw::AvatarType;

  struct AvatarInfoModel {
    int32_t id = 0;
    UnlockType unlockType = UnlockType::free;
    // For star entries the total that must be exceeded, for facebook entries unused, otherwise the
    // collectCount needed.
    int32_t unlockCount = 0;
    AvatarType avatarType = AvatarType::avatar;
    // Starts at the table's value and grows through GetChip and UnlockAvatar; star and facebook
    // entries are not judged by it.
    int32_t collectCount = 0;
    RecordExtras otherMembers{};
    bool isUnlock() const;
    // Free entries count as owned whatever their counts.
    bool owned() const { return unlockType == UnlockType::free || isUnlock(); }
    bool operator==(const AvatarInfoModel&) const = default;
  };

  struct AvatarModels {
    std::vector<AvatarInfoModel> avatarModels;
    std::vector<AvatarInfoModel> frameModels;
    RecordExtras otherMembers{};
    bool operator==(const AvatarModels&) const = default;
  };

  static constexpr int32_t AvatarCount = 13;
  static constexpr int32_t FrameCount = 13;
  static constexpr const char* localPath = "/AvatarCache.dat";
  static inline Event<> OnAvatarChange;
  AvatarModels data;

  void Init() { ReadFromLocal(); }
  void ReadFromLocal();
  bool SaveToLocal();
  static std::string FilePath();

  static std::string AvatarSprite(int32_t index);
  static std::string FrameSprite(int32_t index);
  static std::string AvatarChipSprite(int32_t index);
  static std::string FrameChipSprite(int32_t index);

  void ChangeAvatar(int32_t index);
  void ChangeFrame(int32_t index);
  void UnlockAvatar(AvatarInfoModel& model);
  void GetChip(const AvatarReward& reawrdModel);

  // The entries of one list, owned first, each part in table order.
  std::vector<AvatarInfoModel*> Ordered(AvatarType type);

 private:
  void GetLocalModel();
  void Changed();
};

// Built once, on the first call. A new member needs a Field line here as well to be part of the
// description.
inline const RecordDesc& RecordDescOf(RecordTag<AvatarManager::AvatarInfoModel>) {
  using M = AvatarManager::AvatarInfoModel;
  static const RecordDesc d = RecordLayout<M>("AvatarManager+AvatarInfoModel")
                                  .Field("id", &M::id)
                                  .Field("unlockType", &M::unlockType, "AvatarManager+UnlockType")
                                  .Field("unlockCount", &M::unlockCount)
                                  .Field("avatarType", &M::avatarType, "AvatarManager+AvatarType")
                                  .Field("collectCount", &M::collectCount)
                                  .OtherMembers(&M::otherMembers);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<AvatarManager::AvatarModels>) {
  using M = AvatarManager::AvatarModels;
  static const RecordDesc d = RecordLayout<M>("AvatarManager+AvatarModels")
                                  .Field("avatarModels", &M::avatarModels)
                                  .Field("frameModels", &M::frameModels)
                                  .OtherMembers(&M::otherMembers);
  return d;
}

}  // namespace tw
