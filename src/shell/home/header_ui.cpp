// Home screen header.
#include "shell/home/header_ui.h"

#include <string>

#include "platform/screen_helpers.h"
#include "platform/tween.h"
#include "player/qorv_coins_manager.h"
#include "services/event_manager.h"
#include "shell/home/attire.h"
#include "shell/home/home_layout.h"
#include "shell/home/profile.h"
#include "shell/home/settings_ui.h"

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
  // Later changes arrive here with the new count; the first value is read by RefreshUI, which
  // Start runs.
  Listen(QORVCoinsManager::CoinsUpdated, [this](int32_t coins) { CoinsChange(coins); });
}

void HeaderUI::RefreshUI() {
  RefreshAvatar();
  CoinsChange(QORVCoinsManager::instance().currentCoins);
}

void HeaderUI::CoinsChange(int32_t coins) {
  if (Node* t = coinsText.get(); t && t->text) {
    std::string value = std::to_string(coins);
    // Only a visible change bounces: an empty label is filled quietly, and a count of 50 over the
    // text "50" does nothing.
    if (t->text->value != value && !t->text->value.empty()) Tweens::Punch(t, 0.25f);
    t->text->value = value;
  }
}

void HeaderUI::RefreshAvatar() {
  // The badge is looked up on the button's node, not on myAvatar; without an AvatarSetup there,
  // nothing is redrawn.
  if (Node* a = avatarBtn.get())
    if (auto* badge = a->GetBehaviour<AvatarSetup>()) badge->SetupWithMyInfo();
}

void HeaderUI::PressSettings() {
  EventManager::Track("header_click_settings");
  ShowSettings();
}

void HeaderUI::PressAvatar() {
  EventManager::Track("header_click_profile");
  ShowProfile();
}

void HeaderUI::PressCoins() {
  EventManager::Track("header_click_coins");
  // Page 0 is the coin shop, first in HomeLayout's pageTemplates. With no pager in the scene the
  // tap is still tracked but goes nowhere.
  if (auto* found = HomeLayout::Find()) found->PressToIndex(0);
}

}  // namespace tw
