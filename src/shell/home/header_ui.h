// The strip at the top of the home screen: the coin count, the player's avatar and the settings button.
#pragma once
#include <cstdint>

#include "platform/scene.h"
#include "shell/ui/home_ports.h"

namespace tw {

class HeaderUI : public WalletHeader {
 public:
  NodeRef myAvatar;
  NodeRef settingsBtn;
  NodeRef avatarBtn;
  NodeRef coinsBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override { RefreshUI(); }

  void RefreshUI();
  void CoinsChange(int32_t coins);
  void RefreshAvatar();
  void PressSettings();
  void PressAvatar();
  void PressCoins();
};

}  // namespace tw
