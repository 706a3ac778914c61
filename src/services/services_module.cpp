/*
 * Registers the notification controller and hands the start-up sequence four Init calls to run
 * later. Each lambda fetches its singleton only when its step runs, so calling
 * RegisterServicesModule does not itself initialise these four services.
 */
#include "services/services_module.h"

#include "platform/startup.h"
#include "platform/templates.h"
#include "services/apps_flyer_manager.h"
#include "services/global_config.h"
#include "services/iap_config.h"
#include "services/local_notification_manager.h"
#include "services/max_ad_manager.h"

namespace tw {

void RegisterServicesModule() {
  Templates::RegisterControllers<LocalNotificationManager>();
  StartupSteps::Add(60, "product catalogue", [] { IAPConfig::instance().Init(); });
  StartupSteps::Add(100, "attribution", [] { AppsFlyerManager::instance().Init(); });
  StartupSteps::Add(110, "stored configuration", [] { GlobalConfig::instance().Init(); });
  StartupSteps::Add(120, "advertising", [] { MaxAdManager::instance().Init(); });
}

}  // namespace tw
