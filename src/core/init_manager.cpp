// Start-up initialisation.
#include "core/init_manager.h"

#include "platform/log.h"
#include "player/game_user_data.h"
#include "progression/map_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/iap_config.h"

namespace tw {

void InitManager::Awake() { RegisterSingleton(); }
void InitManager::OnDestroy() { UnregisterSingleton(); }

void InitManager::Init() {
  Log::Info("Init On App Launch");
  if (isInited) return;
  isInited = true;
  if (!GameConfigKey::isLog) Log::SetMinLevel(LogLevel::Error);
  MapManager::instance().Init();
  IAPConfig::instance().Init();
  GameUserData::instance().Init();
  GlobalConfig::instance().Init();
}

void InitManager::Start() {
  // The app launch asks for the remote configuration at once.
  GlobalConfig::instance().UpdateConfig();
}

}  // namespace tw
