// Loading, repairing, granting and saving the player record.
#include "player/game_user_data.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/app_version.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/avatar_manager.h"
#include "player/common_util.h"
#include "player/qorv_coins_manager.h"

namespace tw {
namespace {

// Counts never wrap around: a huge grant stops at the largest count.
int32_t SatAdd(int32_t a, int32_t b) {
  // Added in 64 bits, where two 32-bit values cannot overflow, and then clamped: 2147483647 + 1
  // stays 2147483647.
  const int64_t s = int64_t{a} + b;
  return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

std::string WithoutBlanks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; }), s.end());
  return s;
}

// from_chars does not skip blanks, so they go first. It stops at the first character that is not a
// digit: "6b" reads as 6, while "beta", an empty part or a number too large gives 0.
int64_t PartValue(std::string_view part) {
  while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
  int64_t v = 0;
  auto r = std::from_chars(part.data(), part.data() + part.size(), v);
  return r.ec == std::errc() ? v : 0;
}

// The parts are views into the caller's text, which must outlive them. "1.4.6" gives three parts,
// "1." gives "1" and an empty one, and empty text gives one empty part.
std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

std::string GameUserData::FilePath() { return Resources::PersistentDataPath() + localPath; }

void GameUserData::Init() {
  if (isInit) return;
  isInit = true;
  ReadFromLocal();
  if (!SettingsStore::HasKey(FBRewardedKey) && IsTransactionFinished(kBindRewardGrant))
    SettingsStore::SetInt(FBRewardedKey, 1);
  appleLogin_ = SignIn::Apple().OnLogin.Add([this](const AppleLoginArgs& args) { OnLogin(args); });
}

// ---- sign-in ----------------------------------------------------------------------------------
// Log lines of this path name outcomes only: never the account id, the access token or the
// identity token.

void GameUserData::LoginFacebook() {
  // The first of three steps: AuthCallback then asks for the profile, and UserAPICallback stores
  // it through LogSuccess.
  SignIn::Facebook().LogInWithReadPermissions({"public_profile", "email"},
                                              [](const LoginResult& r) { instance().AuthCallback(r); });
}

void GameUserData::AuthCallback(const LoginResult& result) {
  FacebookSdk& fb = SignIn::Facebook();
  if (!fb.IsLoggedIn()) {
    Log::Info(result.cancelled ? "social sign-in cancelled" : "social sign-in failed");
    return;
  }
  fb.Api("/" + fb.AccessTokenUserId(), [](const GraphResult& r) { instance().UserAPICallback(r); });
}

void GameUserData::UserAPICallback(const GraphResult& result) {
  if (!SignIn::Facebook().IsLoggedIn()) return;
  if (!result.error.empty()) {
    Log::Info("social profile request failed");
    return;
  }
  // A reply that is not an object of strings is a failed sign-in: nothing changes.
  Json j = ParseJson(result.rawResult).value_or(Json());
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  std::optional<std::string> id = j.is_object() ? text("id") : std::nullopt;
  std::optional<std::string> name = j.is_object() ? text("name") : std::nullopt;
  if (!id || !name || id->empty()) {
    Log::Error("social profile reply unreadable; not signed in");
    return;
  }
  data.id = *id;
  LogSuccess(*name, true);
  if (GrantBindReward()) OnFBBindRewardDue.Raise();
}

bool GameUserData::GrantBindReward() {
  if (SettingsStore::HasKey(FBRewardedKey)) return false;
  // Paid through the grant journal before the flag is stored; a start marks a payment a kill left
  // unmarked. The pop-up only shows it.
  PurchaseGrant g;
  g.transactionId = kBindRewardGrant;
  g.coins = kBindRewardCoins;
  const AvatarManager& attire = AvatarManager::instance();
  for (AvatarType type : {AvatarType::avatar, AvatarType::frame}) {
    const auto& list = type == AvatarType::frame ? attire.data.frameModels : attire.data.avatarModels;
    if (kBindRewardAttire < static_cast<int32_t>(list.size()))
      g.pieces.push_back({kBindRewardAttire, type, list[kBindRewardAttire].unlockCount});
  }
  GrantPurchase(g);
  SettingsStore::SetInt(FBRewardedKey, 1);
  return true;
}

void GameUserData::LogoutFacebook() {
  SignIn::Facebook().LogOut();
  LogoutSucces();
}

void GameUserData::LoginIOS() { SignIn::Apple().Login(); }

void GameUserData::OnLogin(const AppleLoginArgs& args) {
  if (!args.error.empty()) {
    Log::Info("platform sign-in failed");
    return;
  }
  LogSuccess(args.displayName, false);
}

// Sets one of the two flags and clears the other, so signing in through one service ends the
// other's state in the record.
void GameUserData::LogSuccess(const std::string& name, bool isFB) {
  data.myInfo.Name = name.empty() ? "Me" : name;
  data.isLogged = isFB;
  data.isAppleLogged = !isFB;
  SaveToLocal();
  OnLoginStatusUpdated.Raise();
}

void GameUserData::LogoutSucces() {
  data.isLogged = false;
  data.isAppleLogged = false;
  data.myInfo.Name = "Me";
  SaveToLocal();
  OnLoginStatusUpdated.Raise();
}

void GameUserData::ReadFromLocal() {
  const LoadResult loaded = RecordFile::Load(FilePath(), data);
  if (loaded == LoadResult::Loaded) {
    if (data.installVersion.empty()) {
      data.installVersion = "1.0.0";
      SaveToLocal();
    }
    // A null myInfo or battleInfo in the file already reads as a new one; it is written with the
    // next change.
  } else {
    // No record, or one that could not be read (kept aside): a new player's record. A record that
    // cannot be read just now stays the player's: this run plays on a new one and never saves it.
    data = UserData{};
    data.installVersion = WithoutBlanks(AppVersion());
    if (loaded != LoadResult::Unreadable) SaveToLocal();
  }
  purchases = PurchaseRecord{};
  RecordFile::Load(Resources::PersistentDataPath() + purchasePath, purchases);
  savedFinished_ = purchases.finishedTransactions.size();
  CompletePendingGrant();
  CheckResetTicket();
}

bool GameUserData::SaveToLocal() { return RecordFile::Save(FilePath(), data); }

void GameUserData::CheckResetTicket() {
  const int maxLevelID = SettingsStore::GetInt("Level-Index", 1);
  // Level 16 is the first to qualify. The count is set to 2, not raised by 2. A player holding 2
  // or more gets nothing and leaves the day unstamped, so a refill can still follow at a later
  // start that day.
  if (maxLevelID > 15 && data.battleInfo.battleTicket <= 1 && CommonUtil::CheckIsNewDay(RefreshTicketKey)) {
    data.battleInfo.battleTicket = 2;
    // Record first, stamp second: a kill between the two leaves 2 tickets and no stamp, which the
    // next start does not refill again (it needs 1 or fewer).
    SaveToLocal();
    CommonUtil::NoteNewDay(RefreshTicketKey);
    BattleRedDot = true;
  }
}

// The three props share one save and one event; coins belong to the wallet and are added apart, so
// a coins-only grant leaves this record unwritten.
void GameUserData::AddFreeCount(int recallCount, int autoTipCount, int exchangeCount, int coins) {
  if (recallCount > 0 || autoTipCount > 0 || exchangeCount > 0) {
    data.recallCount = SatAdd(data.recallCount, recallCount);
    data.autoTipCount = SatAdd(data.autoTipCount, autoTipCount);
    data.exchangeCount = SatAdd(data.exchangeCount, exchangeCount);
    SaveToLocal();
    OnFreeUpdated.Raise();
  }
  if (coins > 0) QORVCoinsManager::instance().AddCoins(coins);
}

bool GameUserData::IsTransactionFinished(const std::string& transactionId) const {
  const auto& f = purchases.finishedTransactions;
  return std::find(f.begin(), f.end(), transactionId) != f.end();
}

bool GameUserData::IsTransactionSaved(const std::string& transactionId) const {
  const auto& f = purchases.finishedTransactions;
  const auto it = std::find(f.begin(), f.end(), transactionId);
  return it != f.end() && static_cast<size_t>(it - f.begin()) < savedFinished_;
}

bool GameUserData::SavePurchases() {
  if (!RecordFile::Save(Resources::PersistentDataPath() + purchasePath, purchases)) return false;
  savedFinished_ = purchases.finishedTransactions.size();
  return true;
}

bool GameUserData::GrantPurchase(const PurchaseGrant& grant) {
  if (grant.transactionId.empty() || IsTransactionFinished(grant.transactionId)) return false;
  // One grant under way at a time: one that a failed write left must reach the disk first.
  if (purchases.pending && (!CompletePendingGrant() || IsTransactionFinished(grant.transactionId)))
    return false;
  auto& wallet = QORVCoinsManager::instance();
  const int32_t coins = wallet.currentCoins;
  PendingGrant p;
  p.transactionId = grant.transactionId;
  p.recallBefore = data.recallCount;
  p.recallAfter = SatAdd(data.recallCount, std::max(0, grant.recall));
  p.tipBefore = data.autoTipCount;
  p.tipAfter = SatAdd(data.autoTipCount, std::max(0, grant.tip));
  p.exchangeBefore = data.exchangeCount;
  p.exchangeAfter = SatAdd(data.exchangeCount, std::max(0, grant.exchange));
  p.coinsBefore = coins;
  p.coinsAfter = SatAdd(coins, std::max(0, grant.coins));
  p.removeAds = grant.removeAds;
  p.giftPurchased = grant.giftPurchased;
  if (grant.fromPiggyBank) {
    // The pot only shrinks when it is broken: below the bought pot it is a new one.
    const int32_t pot = wallet.piggyBankCount, bought = std::max(0, grant.coins);
    p.piggyBefore = pot;
    p.piggyAfter = pot >= bought ? pot - bought : pot;
  }
  p.ticketBefore = data.battleInfo.battleTicket;
  p.ticketAfter = SatAdd(p.ticketBefore, std::max(0, grant.tickets));
  AvatarManager& attire = AvatarManager::instance();
  for (const AvatarReward& r : grant.pieces) {
    const bool frame = r.avatarType == AvatarType::frame;
    const auto& list = frame ? attire.data.frameModels : attire.data.avatarModels;
    if (r.id < 0 || r.id >= static_cast<int32_t>(list.size()) || r.count <= 0) continue;
    const int32_t have = list[static_cast<size_t>(r.id)].collectCount;
    p.pieces.push_back({frame, r.id, have, SatAdd(have, r.count)});
  }
  purchases.pending = p;
  // Nothing is granted before the journal holds it: without it a later start could not tell.
  if (!SavePurchases()) {
    Log::Error("purchase journal cannot be saved; nothing granted for now");
    purchases.pending.reset();
    return false;
  }
  CompletePendingGrant();
  return true;
}

bool GameUserData::GrantReward(const std::string& grantId, const CommonRewardModel& reward, int times) {
  PurchaseGrant g;
  g.transactionId = grantId;
  auto scaled = [times](int32_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} * times, 0, INT32_MAX));
  };
  g.coins = scaled(reward.coins);
  g.recall = scaled(reward.recall);
  g.tip = scaled(reward.tip);
  g.exchange = scaled(reward.exchange);
  g.tickets = scaled(reward.tickets);
  // Pieces once, however the reward is multiplied.
  if (reward.avatar && reward.avatar->id >= 0) g.pieces.push_back(*reward.avatar);
  return GrantPurchase(g);
}

bool GameUserData::CompletePendingGrant() {
  if (!purchases.pending) return true;
  const PendingGrant p = *purchases.pending;
  bool props = false;
  auto settle = [&](int32_t& count, int32_t before, int32_t after) {
    if (count == before && after != before) {
      count = after;
      props = true;
    }
  };
  settle(data.recallCount, p.recallBefore, p.recallAfter);
  settle(data.autoTipCount, p.tipBefore, p.tipAfter);
  settle(data.exchangeCount, p.exchangeBefore, p.exchangeAfter);
  if (p.removeAds) data.isRemoveAds = true;
  if (p.giftPurchased) data.isGiftPurchased = true;
  bool tickets = false;
  if (data.battleInfo.battleTicket == p.ticketBefore && p.ticketAfter != p.ticketBefore) {
    data.battleInfo.battleTicket = p.ticketAfter;
    tickets = true;
  }
  // Written whenever the grant touches the record, also when an earlier try changed it in memory
  // only.
  const bool touchesRecord = p.recallAfter != p.recallBefore || p.tipAfter != p.tipBefore ||
                             p.exchangeAfter != p.exchangeBefore || p.ticketAfter != p.ticketBefore ||
                             p.removeAds || p.giftPurchased;
  bool saved = !touchesRecord || SaveToLocal();
  if (props) OnFreeUpdated.Raise();
  if (tickets) OnTicketUpdated.Raise();
  AvatarManager& attire = AvatarManager::instance();
  // Pieces are settled against the stored attire, whichever manager started first.
  if (!p.pieces.empty() && attire.data.avatarModels.empty() && attire.data.frameModels.empty()) attire.Init();
  bool pieces = false, touchesAttire = false;
  for (const PieceGrant& g : p.pieces) {
    auto& list = g.frame ? attire.data.frameModels : attire.data.avatarModels;
    if (g.id < 0 || g.id >= static_cast<int32_t>(list.size())) continue;
    touchesAttire = touchesAttire || g.after != g.before;
    int32_t& have = list[static_cast<size_t>(g.id)].collectCount;
    if (have == g.before && g.after != g.before) {
      have = g.after;
      pieces = true;
    }
  }
  // Like the record, written again by a retry that finds the pieces in memory already.
  if (touchesAttire) saved = attire.SaveToLocal() && saved;
  if (pieces) AvatarManager::OnAvatarChange.Raise();
  auto& wallet = QORVCoinsManager::instance();
  // One commit for the coins and the pot, which also carries what an earlier failed write left.
  saved = SettingsStore::Batch([&] {
            if (wallet.currentCoins == p.coinsBefore && p.coinsAfter > p.coinsBefore)
              wallet.AddCoins(p.coinsAfter - p.coinsBefore);
            if (p.emptyPiggyBank && wallet.piggyBankCount != 0) wallet.ClearPiggyBank();
            if (p.piggyAfter != p.piggyBefore && wallet.piggyBankCount == p.piggyBefore)
              wallet.TakeFromPiggyBank(p.piggyBefore - p.piggyAfter);
          }) &&
          saved;
  if (!saved) {
    Log::Error("a purchase could not be saved; it stays under way until it can");
    return false;
  }
  purchases.finishedTransactions.push_back(p.transactionId);
  purchases.pending.reset();
  return SavePurchases();
}

void GameUserData::AddReardModel(const CommonRewardModel& rewardModel) {
  AddFreeCount(rewardModel.recall, rewardModel.tip, rewardModel.exchange, rewardModel.coins);
  AddTicket(rewardModel.tickets);
  if (rewardModel.avatar && rewardModel.avatar->id >= 0)
    AvatarManager::instance().GetChip(*rewardModel.avatar);
}

void GameUserData::AddReardModelX2(const CommonRewardModel& rewardModel) {
  CommonRewardModel doubled = rewardModel;
  doubled.coins = SatAdd(rewardModel.coins, rewardModel.coins);
  doubled.recall = SatAdd(rewardModel.recall, rewardModel.recall);
  doubled.tip = SatAdd(rewardModel.tip, rewardModel.tip);
  doubled.exchange = SatAdd(rewardModel.exchange, rewardModel.exchange);
  doubled.tickets = SatAdd(rewardModel.tickets, rewardModel.tickets);
  AddReardModel(doubled);  // the chips once, not doubled
}

void GameUserData::AddTicket(int count) {
  if (count <= 0) return;
  data.battleInfo.battleTicket = SatAdd(data.battleInfo.battleTicket, count);
  SaveToLocal();
  OnTicketUpdated.Raise();
}

// Does not check for 0, so the caller must know that a ticket is left.
void GameUserData::UseTicket() {
  data.battleInfo.battleTicket = SatAdd(data.battleInfo.battleTicket, -1);
  SaveToLocal();
  OnTicketUpdated.Raise();
}

void GameUserData::UseRecall() {
  data.recallCount = SatAdd(data.recallCount, -1);
  SaveToLocal();
  OnFreeUpdated.Raise();
}

void GameUserData::UseAutoTip() {
  data.autoTipCount = SatAdd(data.autoTipCount, -1);
  SaveToLocal();
  OnFreeUpdated.Raise();
}

void GameUserData::UseExchange() {
  data.exchangeCount = SatAdd(data.exchangeCount, -1);
  SaveToLocal();
  OnFreeUpdated.Raise();
}

void GameUserData::GetTrophy(int count) {
  data.battleInfo.rankScore = SatAdd(data.battleInfo.rankScore, count);
  // Handlers see the new score before it is in the file.
  OnTrophyUpdated.Raise();
  SaveToLocal();
}

// Raises no event, unlike GetTrophy, so a score on screen has to be refreshed by the caller.
void GameUserData::ResetTrophy() {
  data.battleInfo.rankScore = 0;
  SaveToLocal();
}

void GameUserData::RemoveAds() {
  data.isRemoveAds = true;
  SaveToLocal();
}

void GameUserData::PurchaseGift() {
  data.isGiftPurchased = true;
  SaveToLocal();
}

void GameUserData::SetRewardProgress(int count) {
  data.rewardProgress = count;
  SaveToLocal();
}

// Saves without an event; AvatarManager::ChangeAvatar calls this and then raises OnAvatarChange.
void GameUserData::ChangeAvatar(int index) {
  data.myInfo.Avatar = index;
  SaveToLocal();
}

void GameUserData::ChangeFrame(int index) {
  data.myInfo.Frame = index;
  SaveToLocal();
}

bool GameUserData::IsInstallVersionOlder146() {
  return ContrastVersion(instance().data.installVersion, "1.4.6");
}

bool GameUserData::ContrastVersion(std::string_view oldVersion, std::string_view newVersion) {
  const auto oldParts = SplitDots(oldVersion);
  const auto newParts = SplitDots(newVersion);
  // Positions that one version lacks are not compared: "1.4" against "1.4.6" finds 1 and 4 equal
  // and gives false.
  const size_t n = std::min(oldParts.size(), newParts.size());
  for (size_t i = 0; i < n; ++i)
    if (PartValue(oldParts[i]) < PartValue(newParts[i])) return true;
  return false;
}

}  // namespace tw
