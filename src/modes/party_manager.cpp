// Party allowances.
#include "modes/party_manager.h"

#include <algorithm>

#include "core/game_manager.h"
#include "modes/fast_eliminate.h"
#include "platform/json.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/screen_helpers.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "services/event_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/alert.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

// Draws on the same counter as TakeSpin, so a game's reward and a spin get different names in the
// journal; a count of 7 gives "party-7".
std::string PartyManager::GrantReward(const CommonRewardModel& reward) {
  const std::string id = "party-" + std::to_string(CommonUtil::GetIncrCount(RewardCountKey));
  GameUserData::instance().GrantReward(id, reward);
  return id;
}

std::string PartyManager::TakeSpin(int32_t price) {
  std::string id;
  // Both count updates raise OnTimesUpdate inside the batch, so listeners run before the spin is
  // stored. The lambda also fills id, which is returned after it.
  SettingsStore::Batch([&] {
    if (price > 0) QORVCoinsManager::instance().RemoveCoins(price);
    AddTotalPlayTimes();
    AddLuckPlayTimes();
    id = "party-" + std::to_string(CommonUtil::GetIncrCount(RewardCountKey));
    // The record holds what SettleSpin needs to end the spin: its journal name and the price to
    // give back, at least 0.
    SettingsStore::SetString(StoredSpinKey, Json{{"id", id}, {"price", std::max(0, price)}}.dump());
  });
  return id;
}

// The reward goes first and the record last. In the other order, a stop between the two would
// leave neither a payment nor a record to settle.
void PartyManager::PaySpin(const std::string& grantId, const CommonRewardModel& reward) {
  GameUserData::instance().GrantReward(grantId, reward);
  SettingsStore::DeleteKey(StoredSpinKey);
}

void PartyManager::SettleSpin() {
  if (!SettingsStore::HasKey(StoredSpinKey)) return;
  auto j = ParseJson(SettingsStore::GetString(StoredSpinKey));
  if (j && j->is_object() && j->contains("id") && (*j)["id"].is_string()) {
    const std::string id = (*j)["id"].get<std::string>();
    // Paid already, or void: its price back under the same name, so that it is one or the other.
    CommonRewardModel refund;
    refund.coins = j->value("price", 0);
    if (refund.coins < 0) refund.coins = 0;
    GameUserData::instance().GrantReward(id, refund);
  } else {
    Log::Error(std::string(StoredSpinKey) + " is not a stored spin");
  }
  // Removed for an unreadable record too, so the same error is not logged at every start.
  SettingsStore::DeleteKey(StoredSpinKey);
}

// Callers change the field before calling this, because listeners such as the party hub read the
// fields, not the store.
void PartyManager::Store(const char* key, int32_t value) {
  SettingsStore::SetInt(key, value);
  OnTimesUpdate.Raise();
}

// Loads the counts, then resets the two daily ones, each under its own day key; the chest count
// carries over from day to day. The resets write to the store directly and raise no OnTimesUpdate.
void PartyManager::Init() {
  totalPlayTimes = SettingsStore::GetInt(TotalPlayTimesKey, 0);
  luckPlayCount = SettingsStore::GetInt(LuckPlayCountKey, 0);
  if (CommonUtil::CheckIsNewDay(RefreshLuckDayTimeKey)) {
    luckPlayCount = 0;
    SettingsStore::SetInt(LuckPlayCountKey, 0);
    // The day is noted after the count is cleared, so a stop in between repeats the reset instead
    // of skipping it.
    CommonUtil::NoteNewDay(RefreshLuckDayTimeKey);
  }
  fastTimes = SettingsStore::GetInt(FastTimesKey, kFastPerDay);
  if (CommonUtil::CheckIsNewDay(RefreshFastDayTimeKey)) {
    fastTimes = kFastPerDay;
    SettingsStore::SetInt(FastTimesKey, kFastPerDay);
    CommonUtil::NoteNewDay(RefreshFastDayTimeKey);
  }
}

void PartyManager::AddTotalPlayTimes() {
  ++totalPlayTimes;
  Store(TotalPlayTimesKey, totalPlayTimes);
}

void PartyManager::AddLuckPlayTimes() {
  // Runs before the increment, so Count is the number of earlier spins: the day's second spin
  // sends 1.
  if (luckPlayCount == 0)
    EventManager::Track("luckyturn_click_free");
  else
    EventManager::Track("luckyturn_click_coins", CommonUtil::EventDic("Count", luckPlayCount));
  ++luckPlayCount;
  Store(LuckPlayCountKey, luckPlayCount);
}

// Has no floor of its own; OpenFast treats 0 and below as nothing left.
void PartyManager::SubFastTimes() {
  --fastTimes;
  Store(FastTimesKey, fastTimes);
}

bool PartyManager::HaveFreePlayTimes() const {
  GameManager* gm = GameManager::HasInstance() ? GameManager::instance() : nullptr;
  bool luck = gm && gm->CanPlayLuck() && luckPlayCount == 0;
  // True only at the full 3, so the dot goes out after the first match even though two more can be
  // had for a video.
  bool quick = gm && gm->CanPlayQuick() && fastTimes > kFastPerDay - 1;
  return luck || quick;
}

// Keeps the plays beyond the last full ten: 10 leaves 0 and 13 leaves 3.
void PartyManager::GetTreasure() {
  totalPlayTimes %= kTreasurePlays;
  Store(TotalPlayTimesKey, totalPlayTimes);
}

// The answer is also true when only the video question was put up, so callers count the press and
// not a started match.
bool PartyManager::OpenFast(bool fromTask) {
  PartyManager& party = instance();
  PopUpManager* pm = PopUpManager::instance();
  if (!pm) return false;
  if (party.fastTimes >= kFastPerDay) {
    ShowFastEliminate();
    return true;
  }
  if (party.fastTimes <= 0) return false;
  Alert2* ask =
      ShowAlert2(Localization::Get("Watch a video and continue the\ngame?"), Localization::Get("Notice"));
  if (ask) ui::OnClick(ask->confirmBtn, [fromTask] { WatchForFast(fromTask); });
  return true;
}

void PartyManager::ShowQuick() {
  GameManager* gm = GameManager::HasInstance() ? GameManager::instance() : nullptr;
  if (!(gm && gm->CanPlayQuick())) {
    if (PopUpManager* pm = PopUpManager::instance()) pm->ShowToast(Localization::Get("Pass 2-15 to unlock"));
    return;
  }
  if (OpenFast(true)) EventManager::Track("click_quickmatch");
}

// Leaves fastTimes as it is. The question is closed before the match opens, so it does not stay up
// with it.
void PartyManager::WatchForFast(bool track) {
  MaxRewardedAd::instance().ShowAd(
      [track] {
        if (track) EventManager::Track("click_quickmatch");
        CloseAlert2();
        ShowFastEliminate();
      },
      RewardedAdReward::PartyFastTimes);
}

}  // namespace tw
