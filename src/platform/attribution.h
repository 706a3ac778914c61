// Install attribution and the social SDK's app events, as the game sees them. The attribution SDK
// receives every analytics event and answers, once per run and later on the main loop, where the
// install came from (its conversion data). The social SDK starts asynchronously and then receives
// the app events as well. A phone build installs the real SDKs behind these interfaces; the desktop
// runs the sandboxes (attribution_sandbox.h), which append what they receive to "events.jsonl".
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/json.h"

namespace tw {

struct AttributionListener {
  std::function<void(const std::string& conversionData)> onConversionDataSuccess;  // a JSON object's text
  std::function<void(const std::string& error)> onConversionDataFail;
  std::function<void(const std::string& data)> onAppOpenAttribution;
  std::function<void(const std::string& error)> onAppOpenAttributionFailure;
};

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  // The key and app id are settings; an SDK never writes them anywhere.
  virtual void Init(const std::string& devKey, const std::string& appId, AttributionListener listener) = 0;
  // Starting again in the same run changes nothing.
  virtual void Start() = 0;
  virtual void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
};

class AppEventsSdk {
 public:
  virtual ~AppEventsSdk() = default;
  virtual bool IsInitialized() const = 0;
  // onInitialized runs once, later, on the main loop.
  virtual void Init(std::function<void()> onInitialized) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogAppEvent(const std::string& name, const Json& params) = 0;
};

class Attribution {
 public:
  static AttributionSdk& Sdk();  // the sandbox unless another was installed
  static void Install(std::unique_ptr<AttributionSdk> sdk);
};

class AppEvents {
 public:
  static AppEventsSdk& Sdk();
  static void Install(std::unique_ptr<AppEventsSdk> sdk);
};

}  // namespace tw
