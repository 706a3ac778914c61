// Party allowances.
#include "modes/party_manager.h"

#include "core/game_manager.h"
#include "platform/localization.h"
#include "platform/screen_helpers.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "services/event_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/alert.h"
#include "shell/ui/pop_up_manager.h"
#include "modes/fast_eliminate.h"

namespace tw {

namespace {
}  // namespace

void PartyManager::Store(const char* key, int32_t value) {
  SettingsStore::SetInt(key, value);
  OnTimesUpdate.Raise();
}

void PartyManager::Init() {
  totalPlayTimes = SettingsStore::GetInt(TotalPlayTimesKey, 0);
  luckPlayCount = SettingsStore::GetInt(LuckPlayCountKey, 0);
  if (CommonUtil::CheckIsNewDay(RefreshLuckDayTimeKey)) {
    luckPlayCount = 0;
    SettingsStore::SetInt(LuckPlayCountKey, 0);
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
  if (luckPlayCount == 0)
    EventManager::Track("luckyturn_click_free");
  else
    EventManager::Track("luckyturn_click_coins", CommonUtil::EventDic("Count", luckPlayCount));
  ++luckPlayCount;
  Store(LuckPlayCountKey, luckPlayCount);
}

void PartyManager::SubFastTimes() {
  --fastTimes;
  Store(FastTimesKey, fastTimes);
}

bool PartyManager::HaveFreePlayTimes() const {
  GameManager* gm = GameManager::HasInstance() ? GameManager::instance() : nullptr;
  bool luck = gm && gm->CanPlayLuck() && luckPlayCount == 0;
  bool quick = gm && gm->CanPlayQuick() && fastTimes > kFastPerDay - 1;
  return luck || quick;
}

void PartyManager::GetTreasure() {
  totalPlayTimes %= kTreasurePlays;
  Store(TotalPlayTimesKey, totalPlayTimes);
}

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
