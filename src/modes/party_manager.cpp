// Party counts.
#include "modes/party_manager.h"

#include "platform/settings_store.h"
#include "player/common_util.h"
#include "services/event_manager.h"

namespace tw {

void PartyManager::Init() {
  totalPlayTimes = SettingsStore::GetInt(TotalPlayTimesKey, 0);
  luckPlayCount = SettingsStore::GetInt(LuckPlayCountKey, 0);
  if (CommonUtil::CheckIsNewDay(RefreshLuckDayTimeKey)) {
    luckPlayCount = 0;
    SettingsStore::SetInt(LuckPlayCountKey, 0);
    CommonUtil::NoteNewDay(RefreshLuckDayTimeKey);
  }
}

void PartyManager::AddTotalPlayTimes() {
  ++totalPlayTimes;
  SettingsStore::SetInt(TotalPlayTimesKey, totalPlayTimes);
  OnTimesUpdate.Raise();
}

void PartyManager::AddLuckPlayTimes() {
  if (luckPlayCount == 0)
    EventManager::Track("luckyturn_click_free");
  else
    EventManager::Track("luckyturn_click_coins", CommonUtil::EventDic("Count", luckPlayCount));
  ++luckPlayCount;
  SettingsStore::SetInt(LuckPlayCountKey, luckPlayCount);
  OnTimesUpdate.Raise();
}

}  // namespace tw
