// Attribution.
#include "services/apps_flyer_manager.h"

#include <cmath>

#include "platform/attribution.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"

namespace tw {

// Learns the install's attribution status from the SDK's answer or a time-out, stores it, and ties
// the configuration fetch and the first-view report to that moment. Init has to run before
// OnAppLaunch, since it loads the stored status that decides whether there is anything to wait
// for. Success, failure and time-out all meet in UpdateGlobalParams. afStatus is the shared gate:
// once it is non-empty, later conversion answers are logged and otherwise ignored.
void AppsFlyerManager::Init() {
  std::weak_ptr<int> alive = alive_;
  // Turns a member handler into a callback that checks the alive token first, so an SDK answer
  // that outlives this object does nothing.
  auto guarded = [this, alive](void (AppsFlyerManager::*fn)(const std::string&)) {
    return [this, alive, fn](const std::string& s) {
      if (!alive.expired()) (this->*fn)(s);
    };
  };
  AttributionListener listener;
  listener.onConversionDataSuccess = guarded(&AppsFlyerManager::onConversionDataSuccess);
  listener.onConversionDataFail = guarded(&AppsFlyerManager::onConversionDataFail);
  listener.onAppOpenAttribution = guarded(&AppsFlyerManager::onAppOpenAttribution);
  listener.onAppOpenAttributionFailure = guarded(&AppsFlyerManager::onAppOpenAttributionFailure);
  AttributionSdk& sdk = Attribution::Sdk();
  sdk.Init(GameConfigKey::kAppsFlyerDevKey(), GameConfigKey::kAppId(), std::move(listener));
  sdk.Start();
  afStatus = SettingsStore::GetString(GameConfigKey::kAppsflyerStatus);
  afMediaSource = SettingsStore::GetString(GameConfigKey::kAppsflyerMedia);
  Log::Info("AppsFlyer Origin status: " + afStatus);
}

void AppsFlyerManager::OnAppLaunch(bool immediately) {
  // Nothing here clears the flag again, so a second call returns at once even if it passes a
  // different argument.
  if (isRequesting) return;
  isRequesting = true;
  immediatelyUpdateConfig = immediately;
  if (afStatus.empty()) {
    Log::Info("AppsFlyer status track start");
    // Taken before the SDK start and the timer, because both time_since_launch values are measured
    // from this point.
    startTime = WallClock::Now();
    Attribution::Sdk().Start();
    std::weak_ptr<int> alive = alive_;
    timeout_ = Scheduler::Delay(nullptr, kConversionTimeout, [this, alive] {
      if (!alive.expired()) didReceiveConversionDataTimeout();
    });
    // This fetch does not wait for the attribution; UpdateGlobalParams sees the same flag later
    // and does not fetch a second time.
    if (immediately) GlobalConfig::instance().UpdateConfig();
  } else {
    Log::Info("AppsFlyer update config");
    GlobalConfig::instance().UpdateConfig();
  }
}

long AppsFlyerManager::SecondsSinceStart() const {
  // Rounds to the nearest whole second: 2.5 gives 3, 2.4 gives 2.
  return std::lround(WallClock::Now().TotalSeconds() - startTime.TotalSeconds());
}

void AppsFlyerManager::onConversionDataSuccess(const std::string& conversionData) {
  Log::Info("AppsFlyer onConversionDataSuccess: " + conversionData);
  if (!afStatus.empty()) return;
  auto data = ParseJson(conversionData);
  if (!data || !data->is_object()) return;  // unreadable: the time-out decides
  EventManager::Track(
      GameConfigKey::kEventAppsflyerTrackTime,
      std::map<std::string, std::string>{{"time_since_launch", std::to_string(SecondsSinceStart())}});
  // A missing, null or non-text member reads as empty text; calling get on it unchecked would
  // throw.
  auto text = [&](const char* key) {
    auto it = data->find(key);
    return it != data->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  afStatus = text("af_status");
  afMediaSource = text("media_source");
  // An answer without a status is reported as "error" but not stored, so the next launch waits for
  // the attribution again.
  if (afStatus.empty()) {
    EventManager::Track(GameConfigKey::kEventAppsflyerTrackStatus,
                        std::map<std::string, std::string>{{"status", "error"}});
  } else {
    SettingsStore::SetString(GameConfigKey::kAppsflyerStatus, afStatus);
    EventManager::Track(GameConfigKey::kEventAppsflyerTrackStatus,
                        std::map<std::string, std::string>{{"status", afStatus}});
  }
  if (!afMediaSource.empty()) SettingsStore::SetString(GameConfigKey::kAppsflyerMedia, afMediaSource);
  UpdateGlobalParams();
}

void AppsFlyerManager::onConversionDataFail(const std::string& error) {
  Log::Info("AppsFlyer onConversionDataFail: " + error);
  if (!afStatus.empty()) return;
  // Reported failures and the real time-out both become "timeout", whatever the error text. As the
  // value is stored, later launches skip the wait and go straight to the configuration.
  afStatus = "timeout";
  SettingsStore::SetString(GameConfigKey::kAppsflyerStatus, afStatus);
  EventManager::Track(GameConfigKey::kEventAppsflyerTrackStatus,
                      std::map<std::string, std::string>{{"status", "timeout"}});
  UpdateGlobalParams();
}

void AppsFlyerManager::didReceiveConversionDataTimeout() { onConversionDataFail("timeout"); }

void AppsFlyerManager::onAppOpenAttribution(const std::string& data) {
  Log::Info("AppsFlyer onAppOpenAttribution: " + data);
}

void AppsFlyerManager::onAppOpenAttributionFailure(const std::string& error) {
  Log::Info("AppsFlyer onAppOpenAttributionFailure: " + error);
}

void AppsFlyerManager::UpdateGlobalParams() {
  // After an answer without a status afStatus is still empty, so a timer left running would go on
  // to store "timeout".
  timeout_.Cancel();
  // With the flag set the request already went out at launch and only the report remains.
  // Otherwise the fetch starts now, with the outcome known, and the report follows its completion.
  if (immediatelyUpdateConfig) {
    UpdateGlobalParamsCompletion();
    return;
  }
  std::weak_ptr<int> alive = alive_;
  GlobalConfig::instance().UpdateConfig([this, alive] {
    if (!alive.expired()) UpdateGlobalParamsCompletion();
  });
}

void AppsFlyerManager::UpdateGlobalParamsCompletion() {
  if (SettingsStore::GetInt(GameConfigKey::kAppsflyerFirstLogFlag, 0) == 1) return;
  SettingsStore::SetInt(GameConfigKey::kAppsflyerFirstLogFlag, 1);
  long seconds = SecondsSinceStart();
  EventManager::Track(GameConfigKey::kEventAppsflyerTrackGlobalParamsTime,
                      std::map<std::string, std::string>{{"time_since_launch", std::to_string(seconds)}});
  const std::string& ms = GlobalConfig::instance().data.ms;
  // Both labels travel in one text value, for example "af=timeout ms=sh".
  EventManager::Track(GameConfigKey::kEventFirstViewParams,
                      std::map<std::string, std::string>{{"status", "af=" + afStatus + " ms=" + ms}});
  Log::Info("loadingTotalTime=" + std::to_string(seconds) + " af=" + afStatus + " ms=" + ms);
}

}  // namespace tw
