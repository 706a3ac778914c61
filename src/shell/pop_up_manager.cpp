// The game's pop-ups.
#include "shell/pop_up_manager.h"

#include "platform/scene.h"
#include "player/game_user_data.h"
#include "services/global_config.h"
#include "shell/alert.h"

namespace tw {

void PopUpHooks::Clear() {
  FreePropsSetUpProps = {};
  ShopShowShopPanel = {};
  ShopShowCoinsPanel = {};
  ShopSetWishType = {};
  NewThemeSetupWithMapID = {};
  LevelListSetupWithMapID = {};
  UnlockSkinUISetupWithMapID = {};
  CommonRewardUISetup = {};
  CommonRewardUISetupParty = {};
  CommonRewardUIRewardFB = {};
  CommonUnlockUISetup = {};
  BattleResultSetup = {};
  MaxMrecAdHiddenAd = {};
  CollectCoinAnimaPlayBatch = {};
}

namespace {

// Runs a set-up slot on a pop-up that was made; a missing screen or an empty slot does nothing.
template <typename F, typename... A>
void SetUp(Node* view, const F& slot, A&&... args) {
  if (view && slot) slot(view, std::forward<A>(args)...);
}

template <typename T>
T* ControllerOf(Node* view) {
  return view ? view->GetBehaviour<T>() : nullptr;
}

void SetText(const NodeRef& ref, const std::string& value) {
  if (Node* n = ref.get())
    if (n->text) n->text->value = value;
}

}  // namespace

void PopUpManager::ShowSettings() { ShowCard(settings); }
void PopUpManager::CloseSettings() { CloseCard(settings); }

void PopUpManager::ShowGamePause() { ShowCard(gamePause); }
void PopUpManager::CloseGamePause() { CloseCard(gamePause); }

void PopUpManager::ShowFreeProps(int32_t type) {
  SetUp(ShowCard(freeProps), PopUpHooks::FreePropsSetUpProps, type, 1);
}
void PopUpManager::CloseFreeProps() { CloseCard(freeProps); }

void PopUpManager::ShowLevelSuccess() {
  // Read at every call; the chosen variant replaces the field so that the close finds what was shown.
  switch (GlobalConfig::GetGameConfig().level_success_type) {
    case 1:
      levelSuccess = levelSuccess2;
      break;
    case 2:
      levelSuccess = levelSuccess3;
      break;
    default:
      break;
  }
  ShowCard(levelSuccess);
}

void PopUpManager::CloseLevelSuccess() {
  if (GlobalConfig::GetGameConfig().level_success_type == 1 && PopUpHooks::MaxMrecAdHiddenAd)
    PopUpHooks::MaxMrecAdHiddenAd();
  CloseCard(levelSuccess);
}

void PopUpManager::ShowLevelFailed() {
  if (GlobalConfig::GetGameConfig().level_fail_type == 1) levelFailed = levelFailed2;
  ShowCard(levelFailed);
}

void PopUpManager::CloseLevelFailed() {
  if (GlobalConfig::GetGameConfig().level_fail_type == 1 && PopUpHooks::MaxMrecAdHiddenAd)
    PopUpHooks::MaxMrecAdHiddenAd();
  CloseCard(levelFailed);
}

void PopUpManager::ShowLevelReward() { ShowFade(levelReward); }
void PopUpManager::CloseLevelReward() { CloseFade(levelReward); }

void PopUpManager::ShowIAPShop() { SetUp(ShowCard(shop), PopUpHooks::ShopShowShopPanel); }

void PopUpManager::ShowCoinsShop(int32_t propType) {
  Node* view = ShowCard(shop);
  SetUp(view, PopUpHooks::ShopShowCoinsPanel);
  SetUp(view, PopUpHooks::ShopSetWishType, propType);
}

void PopUpManager::CloseShop() { CloseCard(shop); }
void PopUpManager::CloseShopNoCover() { CloseCardNoCover(shop, true); }

void PopUpManager::ShowGift() { ShowCard(gift); }
void PopUpManager::CloseGift() { CloseCard(gift); }

void PopUpManager::ShowFressCoins() { ShowCard(fressCoins); }
void PopUpManager::CloseFreeCoins() { CloseCard(fressCoins); }

void PopUpManager::ShowPiggyBank() { ShowFade(piggyBank); }
void PopUpManager::ClosePiggyBank() { CloseFade(piggyBank); }

void PopUpManager::ShowSkinList() { ShowCard(skinList); }
void PopUpManager::CloseSkinList() { CloseCard(skinList); }

void PopUpManager::ShowNewTheme(int32_t mapID) {
  SetUp(ShowCard(newTheme), PopUpHooks::NewThemeSetupWithMapID, mapID);
}
void PopUpManager::CloseNewTheme() { CloseCard(newTheme); }

Alert* PopUpManager::ShowAlert(const std::string& text) {
  Alert* a = ControllerOf<Alert>(ShowCard(alert));
  if (a) SetText(a->alertText, text);
  return a;
}
void PopUpManager::CloseAlert() { CloseCard(alert); }

Alert2* PopUpManager::ShowAlert2(const std::string& desc, const std::string& title) {
  Alert2* a = ControllerOf<Alert2>(ShowCard(alert2));
  if (a) {
    SetText(a->desc, desc);
    SetText(a->title, title);
  }
  return a;
}
void PopUpManager::CloseAlert2() { CloseCard(alert2); }

Alert3* PopUpManager::ShowAlert3(const std::string& desc, const std::string& title) {
  Alert3* a = ControllerOf<Alert3>(ShowCard(alert3));
  if (a) {
    SetText(a->desc, desc);
    SetText(a->title, title);
  }
  return a;
}
void PopUpManager::CloseAlert3() { CloseCard(alert3); }

void PopUpManager::ShowLevelList(int32_t mapID) {
  SetUp(ShowCard(levelList), PopUpHooks::LevelListSetupWithMapID, mapID);
}
void PopUpManager::CloseLevelList() { CloseCard(levelList); }

void PopUpManager::ShowMap() { ShowFade(map); }
void PopUpManager::CloseMap() { CloseFade(map); }

void PopUpManager::ShowUnlockSkin(int32_t mapID) {
  SetUp(ShowCard(unlockSkin), PopUpHooks::UnlockSkinUISetupWithMapID, mapID);
}
void PopUpManager::CloseUnlockSkin() { CloseCard(unlockSkin); }

void PopUpManager::ShowWatchAdTask() { ShowCard(watchAdTask); }
void PopUpManager::CloseWatchAdTask() { CloseCard(watchAdTask); }

void PopUpManager::ShowCommonReward(const CommonRewardModel& rewardModel) {
  SetUp(ShowFade(commonReward), PopUpHooks::CommonRewardUISetup, rewardModel);
}

void PopUpManager::ShowPartyRewar(const CommonRewardModel& rewardModel, std::function<void()> callback) {
  SetUp(ShowFade(commonReward), PopUpHooks::CommonRewardUISetupParty, rewardModel, std::move(callback));
}

void PopUpManager::ShowFBBindReward() { SetUp(ShowFade(commonReward), PopUpHooks::CommonRewardUIRewardFB); }
void PopUpManager::CloseCommonReward() { CloseFade(commonReward); }

void PopUpManager::ShowCommonUnlock(int32_t type) {
  if (!GameUserData::IsInstallVersionOlder146()) return;
  SetUp(ShowFade(commonUnlock), PopUpHooks::CommonUnlockUISetup, type);
}
void PopUpManager::CloseCommonUnlcok() { CloseFade(commonUnlock); }

void PopUpManager::ShowBoxPropShop() { ShowCard(boxPropShop); }
void PopUpManager::CloseBoxPropShop() { CloseCard(boxPropShop); }

void PopUpManager::ShowAdGridUI() { ShowCard(adGridUI); }
void PopUpManager::CloseAdGridUI() { CloseCard(adGridUI); }

void PopUpManager::ShowPartyUI() { ShowFade(partyUI); }
void PopUpManager::ClosePartyUI() { CloseFade(partyUI); }

void PopUpManager::ShowLuckSolt() {
  ShowFade(GameUserData::IsInstallVersionOlder146() ? luckSolt : luckSoltOld);
}
void PopUpManager::CloseLuckSolt() {
  CloseFade(GameUserData::IsInstallVersionOlder146() ? luckSolt : luckSoltOld);
}

void PopUpManager::ShowPartyTreasure() { ShowFade(partyTreasure); }
void PopUpManager::ClosePartyTreasure() { CloseFade(partyTreasure); }

void PopUpManager::ShowFastEliminate() { ShowFade(fastEliminate); }
void PopUpManager::CloseFastEliminate() { CloseFade(fastEliminate); }

void PopUpManager::ShowBattleMatching() { ShowFade(battleMatching); }
void PopUpManager::CloseBattleMatching() { CloseFade(battleMatching); }

void PopUpManager::ShowBattleResult(int32_t myScore, int32_t aiScore) {
  SetUp(ShowFade(battleResult), PopUpHooks::BattleResultSetup, myScore, aiScore);
}
void PopUpManager::CloseBattleResult() { CloseFade(battleResult); }

void PopUpManager::ShowBuyTicket() { ShowFade(battleBuyTicket); }
void PopUpManager::CloseBuyTicket() { CloseFade(battleBuyTicket); }

void PopUpManager::ShowFbBindTip() { ShowCard(fbBindTip); }
void PopUpManager::CloseFbBindTip() { CloseCard(fbBindTip); }

void PopUpManager::ShowFbLogout() { ShowCard(fbLogout); }
void PopUpManager::CloseFbLogout() { CloseCard(fbLogout); }

void PopUpManager::ShowProfile() { ShowCard(profile); }
void PopUpManager::CloseProfile() { CloseCard(profile); }

void PopUpManager::ShowAttire() { ShowCard(attire); }
void PopUpManager::CloseAttire() { CloseCard(attire); }

Node* PopUpManager::ShowAttireUnlock() { return ShowCard(attireUnlock); }
void PopUpManager::CloseAttireUnlock() { CloseCard(attireUnlock); }

}  // namespace tw
