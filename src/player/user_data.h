// The persisted player record and the shared reward records, with their record-file layouts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/record_file.h"

namespace tw {

// Declares plain value structs for the player and for rewards, and pairs each struct with a
// RecordDescOf overload that maps quoted record names to its members. The overload is chosen by
// the RecordTag type, so a caller needs only the struct's type to reach its layout. UserData nests
// ManInfo and BattleInfo, and CommonRewardModel may hold an AvatarReward, so these outer layouts
// build on the inner ones. A new struct member is not part of a layout until it also gets a Field
// line there.
enum class AvatarType : int32_t { avatar = 0, frame = 1 };

// A display identity: the player, simulated opponents, leaderboard rows.
struct ManInfo {
  int32_t ID = 0;
  std::string Name = "Me";
  int32_t Avatar = 0;
  int32_t Frame = 0;
  RecordExtras otherMembers{};  // members of later builds, written back as read
  bool operator==(const ManInfo&) const = default;
};

// A battle standing: trophies and tickets.
struct BattleInfo {
  int32_t rankScore = 0;
  int32_t battleTicket = 2;
  RecordExtras otherMembers{};
  bool operator==(const BattleInfo&) const = default;
};

// Chips of one avatar or frame; id -1 means no chip reward.
struct AvatarReward {
  // A default-constructed value is thus "no chips" twice over: id -1 and count 0.
  int32_t id = -1;
  AvatarType avatarType = AvatarType::avatar;
  int32_t count = 0;
  RecordExtras otherMembers{};
  bool operator==(const AvatarReward&) const = default;
};

// A reward handed out in one go.
struct CommonRewardModel {
  int32_t coins = 0;
  int32_t recall = 0;
  int32_t tip = 0;
  int32_t exchange = 0;
  int32_t tickets = 0;
  // Empty means the reward has no avatar part. This is not equal to a present AvatarReward with id
  // -1: comparing an empty optional with a filled one gives false.
  std::optional<AvatarReward> avatar;
  bool operator==(const CommonRewardModel&) const = default;
};

// The player record of "/userInfo.dat". Member defaults are a new player's values, so members that
// an older file lacks read as a new player's; installVersion stays empty so that loading can tell.
struct UserData {
  std::string id;
  std::string platform;
  int32_t recallCount = 6;
  int32_t autoTipCount = 6;
  int32_t exchangeCount = 6;
  // Stars on the chest bar, meant to be 0 to 19. LevelChest::StoredBar clamps it on reading, so a
  // stored 25 counts as 19 and a stored -3 as 0.
  int32_t rewardProgress = 0;
  std::string installVersion;
  bool isRemoveAds = false;
  bool isGiftPurchased = false;
  bool isLogged = false;
  bool isAppleLogged = false;
  ManInfo myInfo;
  BattleInfo battleInfo;
  RecordExtras otherMembers{};
  // The comparison takes in the nested records and otherMembers too, so it covers more than the
  // named values of this struct.
  bool operator==(const UserData&) const = default;
};

// The tag carries no data; its type alone selects the overload. The descriptor is a function-local
// static: built on the first call, then shared, so the returned reference stays valid for the rest
// of the run.
inline const RecordDesc& RecordDescOf(RecordTag<ManInfo>) {
  // The strings are given apart from the member pointers. Renaming a C++ member leaves the
  // record's names as they are, while changing a string changes the name the layout uses.
  static const RecordDesc d = RecordLayout<ManInfo>("ManInfo")
                                  .Field("ID", &ManInfo::ID)
                                  .Field("Name", &ManInfo::Name)
                                  .Field("Avatar", &ManInfo::Avatar)
                                  .Field("Frame", &ManInfo::Frame)
                                  .OtherMembers(&ManInfo::otherMembers);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<BattleInfo>) {
  static const RecordDesc d = RecordLayout<BattleInfo>("BattleInfo")
                                  .Field("rankScore", &BattleInfo::rankScore)
                                  .Field("battleTicket", &BattleInfo::battleTicket)
                                  .OtherMembers(&BattleInfo::otherMembers);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<AvatarReward>) {
  // avatarType is an enum over int32_t, and its Field call also passes the type name "AvatarType",
  // unlike the plain integers beside it.
  static const RecordDesc d = RecordLayout<AvatarReward>("AvatarReward")
                                  .Field("id", &AvatarReward::id)
                                  .Field("avatarType", &AvatarReward::avatarType, "AvatarType")
                                  .Field("count", &AvatarReward::count)
                                  .OtherMembers(&AvatarReward::otherMembers);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<CommonRewardModel>) {
  // The one layout here without an OtherMembers line, since CommonRewardModel has no member to
  // hold unknown entries.
  static const RecordDesc d = RecordLayout<CommonRewardModel>("CommonRewardModel")
                                  .Field("coins", &CommonRewardModel::coins)
                                  .Field("recall", &CommonRewardModel::recall)
                                  .Field("tip", &CommonRewardModel::tip)
                                  .Field("exchange", &CommonRewardModel::exchange)
                                  .Field("tickets", &CommonRewardModel::tickets)
                                  .Field("avatar", &CommonRewardModel::avatar);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<UserData>) {
  // myInfo and battleInfo are records of their own, described by the overloads above. Each level
  // has its own OtherMembers, so unknown entries of a nested record are kept apart from those of
  // the player record.
  static const RecordDesc d = RecordLayout<UserData>("UserData")
                                  .Field("id", &UserData::id)
                                  .Field("platform", &UserData::platform)
                                  .Field("recallCount", &UserData::recallCount)
                                  .Field("autoTipCount", &UserData::autoTipCount)
                                  .Field("exchangeCount", &UserData::exchangeCount)
                                  .Field("rewardProgress", &UserData::rewardProgress)
                                  .Field("installVersion", &UserData::installVersion)
                                  .Field("isRemoveAds", &UserData::isRemoveAds)
                                  .Field("isGiftPurchased", &UserData::isGiftPurchased)
                                  .Field("isLogged", &UserData::isLogged)
                                  .Field("isAppleLogged", &UserData::isAppleLogged)
                                  .Field("myInfo", &UserData::myInfo)
                                  .Field("battleInfo", &UserData::battleInfo)
                                  .OtherMembers(&UserData::otherMembers);
  return d;
}

// A purchase being granted: what each count was before and is to be after. Written before anything
// is granted, so a start after a kill can finish the grant exactly: a count still at its `before`
// value has not been granted yet (nothing else runs between the grant's steps, or before the next
// start's check).
// Attire pieces in a grant under way: an entry's collected count before and after (an unlock is a
// whole entry's count).
struct PieceGrant {
  bool frame = false;
  int32_t id = 0;
  int32_t before = 0, after = 0;
  bool operator==(const PieceGrant&) const = default;
};

struct PendingGrant {
  std::string transactionId;
  int32_t recallBefore = 0, recallAfter = 0;
  int32_t tipBefore = 0, tipAfter = 0;
  int32_t exchangeBefore = 0, exchangeAfter = 0;
  int32_t coinsBefore = 0, coinsAfter = 0;
  bool removeAds = false;
  bool giftPurchased = false;
  bool emptyPiggyBank = false;              // journals of earlier builds: the whole pot was paid out
  int32_t piggyBefore = 0, piggyAfter = 0;  // the pot, when the bought pot leaves it
  int32_t ticketBefore = 0, ticketAfter = 0;
  std::vector<PieceGrant> pieces{};
  bool operator==(const PendingGrant&) const = default;
};

// The purchase journal of "/PurchaseCache.dat": store transactions already granted (one delivered
// again is not granted again) and the grant under way.
struct PurchaseRecord {
  std::vector<std::string> finishedTransactions;
  std::optional<PendingGrant> pending;
  bool operator==(const PurchaseRecord&) const = default;
};

inline const RecordDesc& RecordDescOf(RecordTag<PieceGrant>) {
  static const RecordDesc d = RecordLayout<PieceGrant>("PieceGrant")
                                  .Field("frame", &PieceGrant::frame)
                                  .Field("id", &PieceGrant::id)
                                  .Field("before", &PieceGrant::before)
                                  .Field("after", &PieceGrant::after);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<PendingGrant>) {
  static const RecordDesc d = RecordLayout<PendingGrant>("PendingGrant")
                                  .Field("transactionId", &PendingGrant::transactionId)
                                  .Field("recallBefore", &PendingGrant::recallBefore)
                                  .Field("recallAfter", &PendingGrant::recallAfter)
                                  .Field("tipBefore", &PendingGrant::tipBefore)
                                  .Field("tipAfter", &PendingGrant::tipAfter)
                                  .Field("exchangeBefore", &PendingGrant::exchangeBefore)
                                  .Field("exchangeAfter", &PendingGrant::exchangeAfter)
                                  .Field("coinsBefore", &PendingGrant::coinsBefore)
                                  .Field("coinsAfter", &PendingGrant::coinsAfter)
                                  .Field("removeAds", &PendingGrant::removeAds)
                                  .Field("giftPurchased", &PendingGrant::giftPurchased)
                                  .Field("emptyPiggyBank", &PendingGrant::emptyPiggyBank)
                                  .Field("piggyBefore", &PendingGrant::piggyBefore)
                                  .Field("piggyAfter", &PendingGrant::piggyAfter)
                                  .Field("ticketBefore", &PendingGrant::ticketBefore)
                                  .Field("ticketAfter", &PendingGrant::ticketAfter)
                                  .Field("pieces", &PendingGrant::pieces);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<PurchaseRecord>) {
  static const RecordDesc d = RecordLayout<PurchaseRecord>("PurchaseRecord")
                                  .Field("finishedTransactions", &PurchaseRecord::finishedTransactions)
                                  .Field("pending", &PurchaseRecord::pending);
  return d;
}

}  // namespace tw
