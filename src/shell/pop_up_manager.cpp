// The pop-ups of screens that are not in the game yet. The screens that are define their own show
// and close beside their controllers.
#include "shell/pop_up_manager.h"

#include "services/qorv_purchaser.h"

namespace tw {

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

}  // namespace tw
