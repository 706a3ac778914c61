/*
 * Connects the home screen to the rest of the program in two steps. It registers the behaviours
 * that the home templates use, then fills the OuterScreens table with openers, so that code
 * knowing only the table can open the shops, piggy bank and skins.
 */
#include "shell/home/home_module.h"

#include "core/outer_screen_opening.h"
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

namespace tw {
void RegisterHomeModule() {
  Templates::RegisterControllers<HomeUI, HomeLayout, TabItem, HeaderUI, Settings, PiggyBank>();
  RegisterSkinControllers();
  RegisterProfileControllers();
  RegisterAttireControllers();
  RegisterShopControllers();
  RegisterTaskControllers();
  // Each slot pairs a screen's type with the function that shows it; these assignments must run
  // before anything opens such a screen through the table.
  OuterScreens& outer = OuterScreens::Get();
  outer.adGridUI = Opening<GridAdUnlock>(&ShowAdGridUI);
  outer.coinsShop = Opening<Shop>(&ShowCoinsShop);
  outer.iapShop = Opening<Shop>(&ShowIAPShop);
  outer.freeCoins = Opening<FreeCoins>(&ShowFressCoins);
  outer.boxPropShop = Opening<BoxPropShop>(&ShowBoxPropShop);
  outer.piggyBank = Opening<PiggyBank>(&ShowPiggyBank);
  outer.skinList = Opening<SkinList>(&ShowSkinList);
  outer.newTheme = Opening<NewTheme>(&ShowNewTheme);
}

}  // namespace tw
