// Home screen header.
#include "shell/header_ui.h"

#include <string>

#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "services/event_manager.h"
#include "shell/home_layout.h"
#include "platform/screen_helpers.h"
#include "shell/pop_up_manager.h"

namespace tw {
constexpr auto OnPress = ui::OnClick;

void HeaderUI::Bind(Binder& b) {
  b("coinsText", coinsText);
  b("myAvatar", myAvatar);
  b("settingsBtn", settingsBtn);
  b("avatarBtn", avatarBtn);
  b("coinsBtn", coinsBtn);
}

void HeaderUI::Awake() {
  OnPress(settingsBtn, [this] { PressSettings(); });
  OnPress(avatarBtn, [this] { PressAvatar(); });
  OnPress(coinsBtn, [this] { PressCoins(); });
  // These listeners bring later changes only; the first balance and avatar on screen come from a
  // call to RefreshUI.
  Listen(QORVCoinsManager::CoinsUpdated, [this](int32_t coins) { CoinsChange(coins); });
  Listen(HomeHooks::OnAvatarUpdated, [this] { RefreshAvatar(); });
  Listen(GameUserData::OnLoginStatusUpdated, [this] { RefreshAvatar(); });
}

void HeaderUI::RefreshUI() {
  RefreshAvatar();
  CoinsChange(QORVCoinsManager::instance().currentCoins);
}

void HeaderUI::CoinsChange(int32_t coins) {
  if (Node* t = coinsText.get(); t && t->text) t->text->value = std::to_string(coins);
}

void HeaderUI::RefreshAvatar() {
  // The drawing itself is done by a hook; while none is set, the avatar node stays as it is.
  if (Node* a = myAvatar.get(); a && HomeHooks::SetupWithMyInfo) HomeHooks::SetupWithMyInfo(a);
}

void HeaderUI::PressSettings() {
  // Tracked before the manager is looked up, so the tap counts even when there is no manager to
  // open the screen. The other two buttons keep the same order.
  EventManager::Track("header_click_settings");
  if (PopUpManager* pm = PopUpManager::instance()) pm->ShowSettings();
}

void HeaderUI::PressAvatar() {
  EventManager::Track("header_click_profile");
  if (PopUpManager* pm = PopUpManager::instance()) pm->ShowProfile();
}

void HeaderUI::PressCoins() {
  EventManager::Track("header_click_coins");
  // The coins button opens no pop-up; it switches the home layout to index 0, and does nothing
  // when no layout is found.
  if (auto* found = HomeLayout::Find()) found->PressToIndex(0);
}

}  // namespace tw
