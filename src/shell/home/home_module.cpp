#include "shell/home/home_module.h"

#include "core/outer_screens.h"
#include "platform/templates.h"
#include "shell/home/attire.h"
#include "shell/home/header_ui.h"
#include "shell/home/home_layout.h"
#include "shell/home/home_ui.h"
#include "shell/home/piggy_bank.h"
#include "shell/home/profile.h"
#include "shell/home/settings_ui.h"
#include "shell/home/shop.h"
#include "shell/home/skin_list.h"
#include "shell/home/task_ui.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

template <typename T>
bool IsOpen() {
  return PopUpManager::FindOpen<T>() != nullptr;
}

}  // namespace

void RegisterHomeModule() {
  Templates::RegisterControllers<HomeUI, HomeLayout, TabItem, HeaderUI, Settings, PiggyBank>();
  RegisterSkinControllers();
  RegisterProfileControllers();
  RegisterAttireControllers();
  RegisterShopControllers();
  RegisterTaskControllers();
  OuterScreens& outer = OuterScreens::Get();
  outer.adGridUI = [] {
    ShowAdGridUI();
    return IsOpen<GridAdUnlock>();
  };
  outer.coinsShop = [](int32_t propType) {
    ShowCoinsShop(propType);
    return IsOpen<Shop>();
  };
  outer.iapShop = [] {
    ShowIAPShop();
    return IsOpen<Shop>();
  };
  outer.freeCoins = [] {
    ShowFressCoins();
    return IsOpen<FreeCoins>();
  };
  outer.boxPropShop = [] {
    ShowBoxPropShop();
    return IsOpen<BoxPropShop>();
  };
  outer.piggyBank = [] {
    ShowPiggyBank();
    return IsOpen<PiggyBank>();
  };
  outer.skinList = [] {
    ShowSkinList();
    return IsOpen<SkinList>();
  };
  outer.newTheme = [](int32_t mapID) {
    ShowNewTheme(mapID);
    return IsOpen<NewTheme>();
  };
}

}  // namespace tw
