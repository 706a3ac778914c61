// Attribution and social stand-ins.
#include "platform/attribution_sandbox.h"

#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"
#include "platform/vendor_sandbox.h"

namespace tw {
namespace {

// Holds the one installed attribution SDK; the pointer stays empty until Install fills it or the
// first Sdk() call creates the sandbox.
struct InstalledAttribution : Singleton<InstalledAttribution> {
  std::unique_ptr<AttributionSdk> sdk;
};
struct InstalledAppEvents : Singleton<InstalledAppEvents> {
  std::unique_ptr<AppEventsSdk> sdk;
};

}  // namespace

AttributionSdk& Attribution::Sdk() {
  auto& slot = InstalledAttribution::instance().sdk;
  // Built on first use, so an SDK installed before that keeps the sandbox and its settings from
  // being created. Installing a null pointer empties the slot, and the next call here builds a new
  // sandbox.
  if (!slot) slot = std::make_unique<AttributionSandbox>();
  return *slot;
}
void Attribution::Install(std::unique_ptr<AttributionSdk> sdk) {
  // The previous SDK is destroyed here, so a reference obtained earlier from Sdk() must not be
  // kept across an Install.
  InstalledAttribution::instance().sdk = std::move(sdk);
}

AppEventsSdk& AppEvents::Sdk() {
  auto& slot = InstalledAppEvents::instance().sdk;
  if (!slot) slot = std::make_unique<AppEventsSandbox>();
  return *slot;
}
void AppEvents::Install(std::unique_ptr<AppEventsSdk> sdk) {
  InstalledAppEvents::instance().sdk = std::move(sdk);
}

// Looks without creating anything: the result is null when no slot exists yet, when the slot is
// empty, or when the SDK in it is of another type.
AttributionSandbox* AttributionSandbox::Current() {
  if (!InstalledAttribution::HasInstance()) return nullptr;
  return dynamic_cast<AttributionSandbox*>(InstalledAttribution::instance().sdk.get());
}

// ---- attribution ----------------------------------------------------------------------------------

AttributionSandboxSettings AttributionSandboxSettings::FromFile() {
  AttributionSandboxSettings s;
  Json j = VendorSandbox::Section("attribution");
  const char* k = "attribution";
  CheckSandboxKeys(j, k, {"answer", "delay_seconds", "status", "media_source", "error"});
  // An unknown answer is logged and leaves the default, Success, in place.
  std::string answer = "success";
  ReadSandboxValue(j, k, "answer", answer);
  if (answer == "fail")
    s.answer = Answer::Fail;
  else if (answer == "never")
    s.answer = Answer::Never;
  else if (answer != "success")
    Log::Error(std::string(VendorSandbox::kSettingsFile) +
               ": attribution.answer must be success, fail or never");
  ReadSandboxValue(j, k, "delay_seconds", s.delaySeconds);
  ReadSandboxValue(j, k, "status", s.status);
  ReadSandboxValue(j, k, "media_source", s.mediaSource);
  ReadSandboxValue(j, k, "error", s.error);
  return s;
}

AttributionSandbox::AttributionSandbox(AttributionSandboxSettings settings)
    : settings_(std::move(settings)) {}

void AttributionSandbox::Init(const std::string&, const std::string&, AttributionListener listener) {
  listener_ = std::move(listener);
}

void AttributionSandbox::Start() {
  // One answer per run: a second call would otherwise schedule a second one.
  if (started_) return;
  started_ = true;
  if (settings_.answer == AttributionSandboxSettings::Answer::Never) return;
  // The timer has no owner, so it can fire after Install has replaced this object. The weak
  // pointer expires with alive_, and the callback checks it before it touches any member.
  std::weak_ptr<int> alive = alive_;
  // The delay is fixed at this point, while the listener, status, media source and error are read
  // when the timer fires. Changes made through settings() in between therefore show in the answer.
  Scheduler::Delay(nullptr, static_cast<float>(settings_.delaySeconds), [this, alive] {
    if (alive.expired()) return;
    if (settings_.answer == AttributionSandboxSettings::Answer::Fail) {
      if (listener_.onConversionDataFail) listener_.onConversionDataFail(settings_.error);
      return;
    }
    // With the default settings the listener receives af_status "Organic" and is_first_launch
    // true, and no media_source key.
    Json data = {{"af_status", settings_.status}, {"is_first_launch", true}};
    if (!settings_.mediaSource.empty()) data["media_source"] = settings_.mediaSource;
    if (listener_.onConversionDataSuccess) listener_.onConversionDataSuccess(data.dump());
  });
}

void AttributionSandbox::SendEvent(const std::string& name,
                                   const std::map<std::string, std::string>& values) {
  // Starting from an object makes an event without values carry {} rather than null.
  Json params = Json::object();
  for (auto& [key, value] : values) params[key] = value;
  VendorSandbox::AppendEvent("attribution", name, params);
}

// ---- social app events ----------------------------------------------------------------------------

double AppEventsSandbox::InitSecondsFromFile() {
  double seconds = 0.5;
  Json j = VendorSandbox::Section("social");
  CheckSandboxKeys(j, "social", {"init_seconds"});
  ReadSandboxValue(j, "social", "init_seconds", seconds);
  return seconds;
}

AppEventsSandbox::AppEventsSandbox(double initSeconds) : initSeconds_(initSeconds) {}

void AppEventsSandbox::Init(std::function<void()> onInitialized) {
  // initializing_ stays set after the first call, so the callback of a later Init is dropped and
  // not run.
  if (initialized_ || initializing_) return;
  initializing_ = true;
  std::weak_ptr<int> alive = alive_;
  Scheduler::Delay(nullptr, static_cast<float>(initSeconds_), [this, alive, done = std::move(onInitialized)] {
    if (alive.expired()) return;
    // Set before the callback runs, so that events it sends itself are already accepted.
    initialized_ = true;
    if (done) done();
  });
}

void AppEventsSandbox::ActivateApp() {
  // Events sent before initialization has finished are dropped, not queued; callers wait for
  // IsInitialized or the callback.
  if (initialized_) VendorSandbox::AppendEvent("social", "activate_app", Json::object());
}

void AppEventsSandbox::LogAppEvent(const std::string& name, const Json& params) {
  if (initialized_) VendorSandbox::AppendEvent("social", name, params);
}

}  // namespace tw
