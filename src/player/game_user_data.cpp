// Loading, repairing, granting and saving the player record.
#include "player/game_user_data.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/app_version.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/player_hooks.h"
#include "player/qorv_coins_manager.h"
#include "player/common_util.h"

namespace tw {
namespace {

// Counts never wrap around: a huge grant stops at the largest count.
int32_t SatAdd(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

std::string WithoutBlanks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; }), s.end());
  return s;
}

int64_t PartValue(std::string_view part) {
  while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
  int64_t v = 0;
  auto r = std::from_chars(part.data(), part.data() + part.size(), v);
  return r.ec == std::errc() ? v : 0;
}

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
  CheckResetTicket();
}

bool GameUserData::SaveToLocal() { return RecordFile::Save(FilePath(), data); }

void GameUserData::CheckResetTicket() {
  const int maxLevelID = SettingsStore::GetInt("Level-Index", 1);
  if (maxLevelID > 15 && data.battleInfo.battleTicket <= 1 && CommonUtil::CheckIsNewDay(RefreshTicketKey)) {
    data.battleInfo.battleTicket = 2;
    // Record first, stamp second: a kill between the two leaves 2 tickets and no stamp, which the
    // next start does not refill again (it needs 1 or fewer).
    SaveToLocal();
    CommonUtil::NoteNewDay(RefreshTicketKey);
    BattleRedDot = true;
  }
}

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

void GameUserData::AddReardModel(const CommonRewardModel& rewardModel) {
  AddFreeCount(rewardModel.recall, rewardModel.tip, rewardModel.exchange, rewardModel.coins);
  AddTicket(rewardModel.tickets);
  if (rewardModel.avatar && rewardModel.avatar->id >= 0 && PlayerHooks::GetChip)
    PlayerHooks::GetChip(*rewardModel.avatar);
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
  OnTrophyUpdated.Raise();
  SaveToLocal();
}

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
  const size_t n = std::min(oldParts.size(), newParts.size());
  for (size_t i = 0; i < n; ++i)
    if (PartValue(oldParts[i]) < PartValue(newParts[i])) return true;
  return false;
}

}  // namespace tw
