// Ad mediation, as the game sees it: start with the SDK key, load and show full-screen ads by unit,
// banner-like views created once and then shown or hidden. Every outcome arrives later, on the main
// loop, as a notice; nothing is answered inside a call. A phone build installs the real mediation SDK
// behind this interface; the desktop runs the sandbox (ads_sandbox.h).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/event.h"

namespace tw {

enum class AdFormat { Interstitial, Rewarded, Banner, Mrec };
// "interstitial", "rewarded", "banner", "mrec".
const char* AdFormatName(AdFormat format);

struct AdNotice {
  enum class Kind { Loaded, LoadFailed, Displayed, DisplayFailed, Clicked, Hidden, Rewarded };
  Kind kind = Kind::Loaded;
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  int errorCode = 0;  // LoadFailed and DisplayFailed
};

enum class AdViewPosition { BottomCenter, Centered };

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;

  virtual void SetSdkKey(const std::string& key) = 0;
  // onInitialized runs once, later, on the main loop.
  virtual void Initialize(std::function<void()> onInitialized) = 0;
  virtual bool IsInitialized() const = 0;

  // Full-screen ads (interstitial, rewarded). A load answers Loaded or LoadFailed; a show answers
  // Displayed (then Rewarded for a rewarded ad watched to its end, Clicked, Hidden) or DisplayFailed.
  virtual void LoadAd(AdFormat format, const std::string& adUnitId) = 0;
  virtual bool IsAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowAd(const std::string& adUnitId) = 0;

  // Banner and medium rectangle: created hidden; each load or refresh answers Loaded or LoadFailed.
  virtual void CreateAdView(AdFormat format, const std::string& adUnitId, AdViewPosition position) = 0;
  virtual void ShowAdView(const std::string& adUnitId) = 0;
  virtual void HideAdView(const std::string& adUnitId) = 0;

  // The network whose ad is loaded for the unit; empty when none is.
  virtual std::string NetworkName(const std::string& adUnitId) const = 0;

  Event<const AdNotice&> OnNotice;
};

class Ads {
 public:
  // The SDK in use: the sandbox unless another one was installed. Dropped with the run's managers.
  static AdsSdk& Sdk();
  static void Install(std::unique_ptr<AdsSdk> sdk);
};

}  // namespace tw
