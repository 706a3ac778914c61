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

void PopUpManager::Awake() {
  BasePopUpManager::Awake();
  // A bought gift or piggy bank closes the pop-up that sold it.
  Listen(QORVPurchaser::OnGiftPurchased, [this] { CloseGift(); });
  Listen(QORVPurchaser::OnPiggyBankPurchased, [this] { ClosePiggyBank(); });
}

void PopUpManager::ShowPiggyBank() { ShowFade(piggyBank); }
void PopUpManager::ClosePiggyBank() { CloseFade(piggyBank); }

void PopUpManager::ShowWatchAdTask() { ShowCard(watchAdTask); }
void PopUpManager::CloseWatchAdTask() { CloseCard(watchAdTask); }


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
