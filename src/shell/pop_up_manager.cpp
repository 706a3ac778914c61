// The pop-ups of screens that are not in the game yet. The screens that are define their own show
// and close beside their controllers.
#include "shell/pop_up_manager.h"

#include "platform/log.h"
#include "player/game_user_data.h"
#include "services/qorv_purchaser.h"

namespace tw {
namespace {

// What the missing screen would have been set up with, so a tester can see the request was right.
void Asked(const std::string& view, const std::string& what) { Log::Info(view + " asked for " + what); }

}  // namespace

void PopUpManager::ShowFreeProps(int32_t type) {
  Asked(freeProps, "prop " + std::to_string(type));
  ShowCard(freeProps);
}
void PopUpManager::CloseFreeProps() { CloseCard(freeProps); }

void PopUpManager::ShowIAPShop() {
  Asked(shop, "the money tab");
  ShowCard(shop);
}
void PopUpManager::ShowCoinsShop(int32_t propType) {
  Asked(shop, "the coins tab, prop " + std::to_string(propType));
  ShowCard(shop);
}
void PopUpManager::CloseShop() { CloseCard(shop); }
void PopUpManager::CloseShopNoCover() { CloseCardNoCover(shop, true); }

void PopUpManager::ShowGift() { ShowCard(gift); }
void PopUpManager::Awake() {
  BasePopUpManager::Awake();
  // A bought gift or piggy bank closes the pop-up that sold it.
  Listen(QORVPurchaser::OnGiftPurchased, [this] { CloseGift(); });
  Listen(QORVPurchaser::OnPiggyBankPurchased, [this] { ClosePiggyBank(); });
}

void PopUpManager::CloseGift() { CloseCard(gift); }

void PopUpManager::ShowFressCoins() { ShowCard(fressCoins); }
void PopUpManager::CloseFreeCoins() { CloseCard(fressCoins); }

void PopUpManager::ShowCommonReward(const CommonRewardModel&) {
  Asked(commonReward, "a reward");
  ShowFade(commonReward);
}
void PopUpManager::ShowPartyRewar(const CommonRewardModel&, std::function<void()>) {
  Asked(commonReward, "a party reward");
  ShowFade(commonReward);
}
void PopUpManager::ShowFBBindReward() {
  Asked(commonReward, "the sign-in reward");
  ShowFade(commonReward);
}
void PopUpManager::CloseCommonReward() { CloseFade(commonReward); }

void PopUpManager::ShowCommonUnlock(int32_t type) {
  if (!GameUserData::IsInstallVersionOlder146()) return;
  Asked(commonUnlock, "unlock " + std::to_string(type));
  ShowFade(commonUnlock);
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
  Asked(battleResult, "scores " + std::to_string(myScore) + " to " + std::to_string(aiScore));
  ShowFade(battleResult);
}
void PopUpManager::CloseBattleResult() { CloseFade(battleResult); }

void PopUpManager::ShowBuyTicket() { ShowFade(battleBuyTicket); }
void PopUpManager::CloseBuyTicket() { CloseFade(battleBuyTicket); }

}  // namespace tw
