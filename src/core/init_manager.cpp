// Start-up initialisation.
#include "core/init_manager.h"

#include "platform/attribution.h"
#include "platform/log.h"
#include "platform/startup.h"
#include "services/apps_flyer_manager.h"
#include "services/game_config_key.h"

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
  // The managers, in the one order their modules registered.
  StartupSteps::RunAll();
}

void InitManager::Start() {
  // The app launch: the attribution wait starts and the remote configuration is asked for at once.
  AppsFlyerManager::instance().OnAppLaunch(true);
}

}  // namespace tw
