// The pop-up manager's own wiring. Every screen defines its show and close beside its controller.
#include "shell/pop_up_manager.h"

#include "services/qorv_purchaser.h"

namespace tw {

void PopUpManager::Awake() {
  BasePopUpManager::Awake();
  // A bought gift or piggy bank closes the pop-up that sold it.
  Listen(QORVPurchaser::OnGiftPurchased, [this] { CloseGift(); });
  Listen(QORVPurchaser::OnPiggyBankPurchased, [this] { ClosePiggyBank(); });
}

}  // namespace tw
