// Start-up initialisation.
#include "core/init_manager.h"

#include "modes/party_manager.h"
#include "modes/battle_pass_manager.h"
#include "platform/attribution.h"
#include "platform/log.h"
#include "player/avatar_manager.h"
#include "player/game_user_data.h"
#include "player/task_manager.h"
#include "player/theme_manager.h"
#include "progression/level_chest.h"
#include "progression/map_manager.h"
#include "services/apps_flyer_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "services/iap_config.h"

namespace tw {

void InitManager::Awake() { RegisterSingleton(); }
void InitManager::OnDestroy() { UnregisterSingleton(); }

void InitManager::Init() {
  Log::Info("Init On App Launch");
  if (isInited) return;
  isInited = true;
  if (!GameConfigKey::isLog) Log::SetMinLevel(LogLevel::Error);
  // The social SDK reports the app's activation as soon as it is up.
  AppEventsSdk& social = AppEvents::Sdk();
  if (social.IsInitialized())
    social.ActivateApp();
  else
    social.Init([] { AppEvents::Sdk().ActivateApp(); });
  // In this order.
  TaskManager::instance().Init();
  AvatarManager::instance().Init();
  PartyManager::instance().Init();
  MapManager::instance().Init();
  ThemeManager::instance().Init();
  IAPConfig::instance().Init();
  GameUserData::instance().Init();
  // Grants a kill interrupted are complete now: the tasks and the level chest take them into account.
  TaskManager::instance().SettleClaims();
  LevelChest::SettleStoredWin();
  AppsFlyerManager::instance().Init();
  GlobalConfig::instance().Init();
  MaxAdManager::instance().Init();
  BattlePassManager::instance().Init();
}

void InitManager::Start() {
  // The app launch: the attribution wait starts and the remote configuration is asked for at once.
  AppsFlyerManager::instance().OnAppLaunch(true);
}

}  // namespace tw
