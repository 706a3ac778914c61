// The desktop's ad mediation: fills and fails as "sandbox.json" says, and shows its test ads in the
// window on a system layer above the game. A full-screen test ad takes all input while shown: "Test
// ad", the kind and unit, a countdown and a close control; a rewarded ad pays when the countdown
// ends, closing earlier pays nothing. The banner is a strip at the bottom inside the safe area, the
// medium rectangle a box centred at the bottom. Timers run on game time, so --fast steps them.
#pragma once
#include <map>
#include <memory>
#include <random>
#include <string>

#include "platform/ads.h"
#include "platform/scene.h"

namespace tw {

struct AdsSandboxSettings {
  double fill = 1.0;         // share of loads that fill ("fill": true = 1, false = 0, or a number)
  int failFirstLoads = 0;    // the first loads of the run fail whatever "fill" says
  double loadSeconds = 1.0;  // from a load to its answer
  int loadFailCode = 204;    // the code of a load without fill
  bool showFails = false;    // every show fails to display
  int showFailCode = -23;
  double interstitialSeconds = 5.0;  // the countdowns
  double rewardedSeconds = 10.0;
  double bannerRefreshSeconds = 30.0;
  double initSeconds = 0.5;
  std::string network = "SandboxNetwork";
  unsigned seed = 1;

  // The "ads" section of sandbox.json over the defaults above.
  static AdsSandboxSettings FromFile();
};

class AdsSandbox : public AdsSdk {
 public:
  static constexpr int kLayerOrder = 1000;  // above every canvas of the game
  static constexpr int kViewLayerOrder = 900;
  static constexpr int kNotReadyCode = -24;

  explicit AdsSandbox(AdsSandboxSettings settings = AdsSandboxSettings::FromFile());
  ~AdsSandbox() override;

  void SetSdkKey(const std::string& key) override;
  void Initialize(std::function<void()> onInitialized) override;
  bool IsInitialized() const override { return initialized_; }
  void LoadAd(AdFormat format, const std::string& adUnitId) override;
  bool IsAdReady(const std::string& adUnitId) const override;
  void ShowAd(const std::string& adUnitId) override;
  void CreateAdView(AdFormat format, const std::string& adUnitId, AdViewPosition position) override;
  void ShowAdView(const std::string& adUnitId) override;
  void HideAdView(const std::string& adUnitId) override;
  std::string NetworkName(const std::string& adUnitId) const override;

  AdsSandboxSettings& settings() { return settings_; }
  int loadsStarted() const { return loadsStarted_; }

  // The installed sandbox, or null when the game runs another SDK (or none was asked for yet).
  static AdsSandbox* Current();
  // The full-screen test ad on screen: its root, its close control, the seconds left on its
  // countdown (0 once it ended); null / 0 when none is shown.
  Node* FullScreenAd() const { return screen_.get(); }
  Node* CloseButton() const { return close_.get(); }
  float SecondsLeft() const { return secondsLeft_; }
  // The banner's or medium rectangle's view node while it is shown and filled, else null.
  Node* ShownView(const std::string& adUnitId) const;

 private:
  enum class State { Idle, Loading, Ready, Showing };
  struct Unit {
    AdFormat format = AdFormat::Interstitial;
    State state = State::Idle;
    bool isView = false, shown = false, filled = false;
    AdViewPosition position = AdViewPosition::BottomCenter;
    NodeRef view;
    uint64_t refreshToken = 0;
  };
  void Notify(AdNotice notice, double delay = 0);
  bool DecideFill();
  void StartViewLoad(const std::string& adUnitId);
  void ScheduleViewRefresh(const std::string& adUnitId);
  void UpdateView(const std::string& adUnitId);
  void OpenScreen(const std::string& adUnitId);
  void CloseScreen();
  Node* Layer(int order, const char* name, NodeRef& ref);

  AdsSandboxSettings settings_;
  std::mt19937 fillRandom_;
  bool initialized_ = false, initializing_ = false;
  int loadsStarted_ = 0;
  std::map<std::string, Unit> units_;
  NodeRef layer_, viewLayer_, screen_, close_, countdown_, hint_;
  std::string showingUnit_;
  float secondsLeft_ = 0;
  bool rewardDue_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
