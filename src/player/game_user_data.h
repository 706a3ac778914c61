// The player record's manager: props, tickets, trophies, identity and purchase flags, saved on every change.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/sign_in.h"
#include "platform/singleton.h"
#include "player/user_data.h"

namespace tw {

class GameUserData : public Singleton<GameUserData> {
 public:
  static constexpr const char* localPath = "/userInfo.dat";
  static constexpr const char* purchasePath = "/PurchaseCache.dat";
  static constexpr const char* FBRewardedKey = "FBRewardedKey";
  static constexpr const char* RefreshTicketKey = "RefreshTicketKey";
  // The first social sign-in's reward: this avatar and frame, and coins.
  static constexpr int32_t kBindRewardAttire = 4;
  static constexpr int32_t kBindRewardCoins = 200;
  static constexpr const char* kBindRewardGrant = "sign-in-reward";

  // Class-wide notifications; handlers run synchronously before the changing call returns.
  static inline Event<> OnFreeUpdated;         // a prop count changed
  static inline Event<> OnTicketUpdated;       // the ticket count changed
  static inline Event<> OnTrophyUpdated;       // the trophy count changed
  static inline Event<> OnLoginStatusUpdated;  // a sign-in state or the player's name changed
  // The first social sign-in on this installation: its one-time reward is due (the reward pop-up).
  static inline Event<> OnFBBindRewardDue;

  // The record in memory: the only copy that code reads. Change it only through the operations below.
  UserData data;
  // The purchase journal (see PurchaseRecord), loaded with the record.
  PurchaseRecord purchases;
  bool isInit = false;
  // A ticket refill happened and the battle tab's red dot has not been shown yet (memory only).
  bool BattleRedDot = false;

  // Once, from the start-up sequence, after "Level-Index" is stored: loads (or creates) the record
  // and runs the daily ticket refill. A second call does nothing.
  void Init();

  static BattleInfo& MyBattleInfo() { return instance().data.battleInfo; }

  // Granting and spending; each saves the record before it returns.
  void AddFreeCount(int recallCount, int autoTipCount, int exchangeCount, int coins);
  void AddReardModel(const CommonRewardModel& rewardModel);
  void AddReardModelX2(const CommonRewardModel& rewardModel);
  // A bought product: its props and its coin `value`.
  template <typename Product>
  void AddBuyPackage(const Product& item) {
    AddFreeCount(item.recallCount, item.tipCount, item.exchangeCount, item.value);
  }
  // A bought product, granted once per store transaction: the journal first, then props and flags
  // (one save), then the coins, then the journal marks the transaction granted. A start after a kill
  // completes a grant under way before anything else runs. False, and nothing changes, when the
  // transaction was granted before, or when the journal cannot take the grant (nor the one a failed
  // write left under way). A grant whose writes failed stays under way: the next grant, or the next
  // start, writes it again. The store transaction may be finished once IsTransactionSaved holds.
  struct PurchaseGrant {
    std::string transactionId;
    int32_t recall = 0, tip = 0, exchange = 0, coins = 0;
    bool removeAds = false;
    bool giftPurchased = false;
    // `coins` is the piggy bank's pot as the player bought it: it leaves the pot. Coins that came in
    // since stay; a pot below it was broken since, and the new one stays whole.
    bool fromPiggyBank = false;
    int32_t tickets = 0;
    std::vector<AvatarReward> pieces{};  // attire pieces, `count` of each
  };
  bool GrantPurchase(const PurchaseGrant& grant);
  // A reward (times over) granted once under `grantId` through the same journal; false when that id
  // was granted before. Rewards that are marked as taken go this way, the goods before the mark, so
  // that a kill leaves a mark only with its goods; the start settles the marks from the journal.
  bool GrantReward(const std::string& grantId, const CommonRewardModel& reward, int times = 1);
  bool IsTransactionFinished(const std::string& transactionId) const;
  // Granted, with the grant and its mark in the journal on disk.
  bool IsTransactionSaved(const std::string& transactionId) const;
  void AddTicket(int count);
  void UseTicket();
  // The caller makes sure the count is above 0.
  void UseRecall();
  void UseAutoTip();
  void UseExchange();
  void GetTrophy(int count);
  void ResetTrophy();
  void RemoveAds();
  void PurchaseGift();
  void SetRewardProgress(int count);
  void ChangeAvatar(int index);
  void ChangeFrame(int index);

  // Sign-in through the two services; results arrive in the callbacks on the main loop.
  void LoginFacebook();
  void LogoutFacebook();
  void LoginIOS();
  void LogSuccess(const std::string& name, bool isFB);
  void LogoutSucces();
  void AuthCallback(const LoginResult& result);
  void UserAPICallback(const GraphResult& result);
  // The first social sign-in's reward, paid once per installation; true when it was paid now.
  bool GrantBindReward();
  void OnLogin(const AppleLoginArgs& args);

  // ContrastVersion(installVersion, "1.4.6").
  static bool IsInstallVersionOlder146();
  // True when, at some position both versions have, the old part is below the new one. A larger part
  // does not end the comparison ("1.5.0" counts as older than "1.4.6"). A part that is not a number
  // reads as 0.
  static bool ContrastVersion(std::string_view oldVersion, std::string_view newVersion);

  // The path of the record file in the persistent data folder.
  static std::string FilePath();
  void ReadFromLocal();
  // False when the file could not be written (the record in memory keeps the change).
  bool SaveToLocal();

 private:
  void CheckResetTicket();
  // Brings every count of the pending grant to its `after` value where it is still at `before`,
  // writes them, then marks the transaction granted. False while any of it is not on disk.
  bool CompletePendingGrant();
  bool SavePurchases();
  Subscription appleLogin_;
  size_t savedFinished_ = 0;  // how many of purchases.finishedTransactions the file holds
};

}  // namespace tw
