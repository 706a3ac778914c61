// The game's pop-ups: one template name per screen and a show and close operation for each.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "player/user_data.h"
#include "shell/base_pop_up_manager.h"

namespace tw {

class Alert;
class Alert2;
class Alert3;

// Each ShowX is defined beside its screen (the screen's controller sets itself up there).
class PopUpManager : public BasePopUpManager {
 public:
  static constexpr const char* kTypeName = "PopUpManager";

  void Awake() override;

  // Template names (data/ui/<name>.json).
  std::string settings = "Settings";
  std::string gamePause = "GamePause";
  std::string freeProps = "FreeProps";
  std::string levelSuccess = "LevelSuccess";
  std::string levelSuccess2 = "LevelSuccess2";
  std::string levelSuccess3 = "LevelSuccess3";
  std::string levelFailed = "LevelFailed";
  std::string levelFailed2 = "LevelFailed2";
  std::string levelReward = "LevelReward";
  std::string shop = "Shop";
  std::string gift = "Gift";
  std::string fressCoins = "FreeCoins";
  std::string piggyBank = "PiggyBank";
  std::string skinList = "SkinList";
  std::string newTheme = "NewTheme";
  std::string alert = "Alert";
  std::string alert2 = "Alert2";
  std::string alert3 = "Alert3";
  std::string levelList = "LevelList";
  std::string map = "Map";
  std::string unlockSkin = "UnlockSkin";
  std::string watchAdTask = "WatchAdTask";
  std::string commonReward = "CommonReward";
  std::string commonUnlock = "CommonUnlock";
  std::string boxPropShop = "BoxPropShop";
  std::string adGridUI = "AdGridUI";
  std::string partyUI = "PartyUI";
  std::string luckSolt = "LuckSolt";
  std::string luckSoltOld = "LuckSoltOld";
  std::string partyTreasure = "PartyTreasure";
  std::string fastEliminate = "FastEliminate";
  std::string battleMatching = "BattleMatching";
  std::string battleResult = "BattleResult";
  std::string battleBuyTicket = "BattleBuyTicket";
  std::string fbBindTip = "FbBindTip";
  std::string fbLogout = "FbLogout";
  std::string profile = "Profile";
  std::string attire = "Attire";
  std::string attireUnlock = "AttireUnlock";

  // Coins paid on a screen fly from `from` to the wallet on the home header; nothing flies when the
  // header is not on screen (inside a level).
  void CollectCoinsToWallet(Node* from, int32_t amount);
  Node* WalletTarget() const;

  void ShowSettings();
  void CloseSettings();
  void ShowGamePause();
  void CloseGamePause();
  void ShowFreeProps(int32_t type);
  void CloseFreeProps();
  void ShowLevelSuccess();
  void CloseLevelSuccess();
  void ShowLevelFailed();
  void CloseLevelFailed();
  void ShowLevelReward();
  void CloseLevelReward();
  void ShowIAPShop();
  void ShowCoinsShop(int32_t propType);
  void CloseShop();
  void CloseShopNoCover();
  void ShowGift();
  void CloseGift();
  void ShowFressCoins();
  void CloseFreeCoins();
  void ShowPiggyBank();
  void ClosePiggyBank();
  void ShowSkinList();
  void CloseSkinList();
  void ShowNewTheme(int32_t mapID);
  void CloseNewTheme();
  // The alerts hand back their controller so that the caller can add its action to the buttons.
  Alert* ShowAlert(const std::string& text);
  void CloseAlert();
  Alert2* ShowAlert2(const std::string& desc, const std::string& title);
  void CloseAlert2();
  Alert3* ShowAlert3(const std::string& desc, const std::string& title);
  void CloseAlert3();
  void ShowLevelList(int32_t mapID);
  void CloseLevelList();
  void ShowMap();
  void CloseMap();
  void ShowUnlockSkin(int32_t mapID);
  void CloseUnlockSkin();
  void ShowWatchAdTask();
  void CloseWatchAdTask();
  // alreadyGranted: the caller has paid the goods; the pop-up only shows them and their flight.
  void ShowCommonReward(const CommonRewardModel& rewardModel, bool alreadyGranted = false);
  void ShowPartyRewar(const CommonRewardModel& rewardModel, std::function<void()> callback);
  void ShowFBBindReward();
  void CloseCommonReward();
  // Only for players whose install predates 1.4.6; type is CommonUnlockUI.UnlockType.
  void ShowCommonUnlock(int32_t type);
  void CloseCommonUnlcok();
  void ShowBoxPropShop();
  void CloseBoxPropShop();
  void ShowAdGridUI();
  void CloseAdGridUI();
  void ShowPartyUI();
  void ClosePartyUI();
  void ShowLuckSolt();
  void CloseLuckSolt();
  void ShowPartyTreasure();
  void ClosePartyTreasure();
  void ShowFastEliminate();
  void CloseFastEliminate();
  void ShowBattleMatching();
  void CloseBattleMatching();
  void ShowBattleResult(int32_t myScore, int32_t aiScore);
  void CloseBattleResult();
  void ShowBuyTicket();
  void CloseBuyTicket();
  void ShowFbBindTip();
  void CloseFbBindTip();
  void ShowFbLogout();
  void CloseFbLogout();
  void ShowProfile();
  void CloseProfile();
  void ShowAttire();
  void CloseAttire();
  Node* ShowAttireUnlock();
  void CloseAttireUnlock();
};

}  // namespace tw
