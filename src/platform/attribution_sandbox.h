// The desktop's attribution and social SDKs: events go to "events.jsonl" in the data folder (sink
// "attribution" or "social"); the conversion data is answered as the "attribution" section of
// "sandbox.json" says: after a delay, as a failure, or never (the game's own time-out then decides).
#pragma once
#include <memory>
#include <string>

#include "platform/attribution.h"

namespace tw {

struct AttributionSandboxSettings {
  enum class Answer { Success, Fail, Never };
  Answer answer = Answer::Success;  // "answer": "success", "fail" or "never"
  double delaySeconds = 3.0;        // from the start to the answer
  std::string status = "Organic";   // "af_status" of the conversion data
  std::string mediaSource;          // "media_source"; absent from the data when empty
  std::string error = "sandbox: no conversion data";

  static AttributionSandboxSettings FromFile();
};

class AttributionSandbox : public AttributionSdk {
 public:
  explicit AttributionSandbox(AttributionSandboxSettings settings = AttributionSandboxSettings::FromFile());
  void Init(const std::string& devKey, const std::string& appId, AttributionListener listener) override;
  void Start() override;
  void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) override;

  AttributionSandboxSettings& settings() { return settings_; }
  static AttributionSandbox* Current();

 private:
  AttributionSandboxSettings settings_;
  AttributionListener listener_;
  bool started_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class AppEventsSandbox : public AppEventsSdk {
 public:
  explicit AppEventsSandbox(double initSeconds = InitSecondsFromFile());
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onInitialized) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name, const Json& params) override;

  // The "social" section's "init_seconds".
  static double InitSecondsFromFile();

 private:
  double initSeconds_;
  bool initialized_ = false, initializing_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
