// The attribution hand-shake at launch: where the install came from (status and media source),
// learned once and stored for the configuration request, with a 15-second time-out, and the
// first-view report once per install.
#pragma once
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"

namespace tw {

class AppsFlyerManager : public Singleton<AppsFlyerManager> {
 public:
  static constexpr float kConversionTimeout = 15.f;

  std::string afStatus;  // empty while not yet learned
  std::string afMediaSource;
  DateTime startTime;  // when the wait for the conversion data began
  bool isRequesting = false;
  bool immediatelyUpdateConfig = false;

  void Init();
  // Once per run: starts the wait for the attribution (when it is not known yet) and, with the
  // flag set, fetches the remote configuration now.
  void OnAppLaunch(bool immediatelyUpdateConfig);

  // The SDK's notices.
  void onConversionDataSuccess(const std::string& conversionData);
  void onConversionDataFail(const std::string& error);
  void onAppOpenAttribution(const std::string& data);
  void onAppOpenAttributionFailure(const std::string& error);

 private:
  void didReceiveConversionDataTimeout();
  void UpdateGlobalParams();
  void UpdateGlobalParamsCompletion();
  long SecondsSinceStart() const;
  TimerHandle timeout_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
