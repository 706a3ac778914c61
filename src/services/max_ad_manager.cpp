// Advertising.
#include "services/max_ad_manager.h"

#include <algorithm>
#include <utility>

#include "platform/log.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"

namespace tw {
namespace {

// Starts the ad SDK, keeps an interstitial and a rewarded video loaded, runs the banner and medium
// rectangle views, and answers whether an ad may show. Init hands the SDK a callback that starts
// the controllers; from then on SDK notices drive them, each controller taking only those of its
// own unit and format. The interstitial and rewarded controllers share the stored last_ad_time,
// which ShouldShowInterstitialAd reads to space interstitials. The ShowAd methods do not consult
// the ShouldShow rules, so that is left to their callers.
std::function<int32_t()>& MaxLevelSource() {
  static std::function<int32_t()> source;
  return source;
}

bool RemovedAds() { return GameUserData::instance().data.isRemoveAds; }

}  // namespace

const char* RewardedAdRewardName(RewardedAdReward reward) {
  switch (reward) {
    case RewardedAdReward::Unknown:
      return "Unknown";
    case RewardedAdReward::LevelFailContinue:
      return "LevelFailContinue";
    case RewardedAdReward::LevelReward:
      return "LevelReward";
    case RewardedAdReward::FreeProps:
      return "FreeProps";
    case RewardedAdReward::FreeCoins:
      return "FreeCoins";
    case RewardedAdReward::UnlockSkin:
      return "UnlockSkin";
    case RewardedAdReward::PartyReward:
      return "PartyReward";
    case RewardedAdReward::PartyFastTimes:
      return "PartyFastTimes";
    case RewardedAdReward::Task:
      return "Task";
    case RewardedAdReward::LevelSuccess:
      return "LevelSuccess";
    case RewardedAdReward::grid:
      return "grid";
  }
  // Reached only by a value outside the enum, such as one cast from a number.
  return "Unknown";
}

// The clamp caps the wait and keeps the shift in range: attempt 3 gives 8 s, attempts 6 and 60
// both give 64 s.
float AdRetryDelay(int32_t retryAttempt) { return static_cast<float>(1 << std::clamp(retryAttempt, 0, 6)); }

// ---- manager ----------------------------------------------------------------------------------------

void MaxAdManager::Init() {
  AdsSdk& sdk = Ads::Sdk();
  sdk.SetSdkKey(GameConfigKey::MaxSdkKey());
  // alive_ goes away with this object, so an expired weak pointer tells a late callback not to
  // touch `this`.
  std::weak_ptr<int> alive = alive_;
  sdk.Initialize([this, alive] {
    if (alive.expired()) return;
    sdkInitialized_ = true;
    MaxInterstitialAd::instance().Start();
    MaxRewardedAd::instance().Start();
    // The configuration in force at this moment decides which views exist for the run.
    const GameConfigModel& cfg = GlobalConfig::GetGameConfig();
    if (cfg.show_banner_ad) MaxBannerAd::instance().Start();
    if (cfg.level_success_type == 1 || cfg.level_fail_type == 1) MaxMrecAd::instance().Start();
  });
}

void MaxAdManager::SetMaxLevelSource(std::function<int32_t()> source) {
  MaxLevelSource() = std::move(source);
}

int32_t MaxAdManager::MaxLevel() {
  if (MaxLevelSource()) return MaxLevelSource()();
  return SettingsStore::GetInt("Level-Index", 1);
}

bool MaxAdManager::ShouldShowInterstitialAd() {
  if (RemovedAds()) return false;
  const GameConfigModel& cfg = GlobalConfig::GetGameConfig();
  if (MaxLevel() < cfg.interstitial_ad_show_level) return false;
  if (!SettingsStore::HasKey(lastAdTimeKey)) return true;
  auto last = DateTime::Parse(SettingsStore::GetString(lastAdTimeKey));
  if (!last) return true;  // a time we cannot read is as good as none
  // The comparison is strict: a gap exactly equal to the interval still holds the ad back.
  return CommonUtil::SubTime(*last) > cfg.interstitial_ad_interval;
}

bool MaxAdManager::ShouldShowBannerAd() {
  if (RemovedAds()) return false;
  const GameConfigModel& cfg = GlobalConfig::GetGameConfig();
  if (!cfg.show_banner_ad) return false;
  return MaxLevel() >= cfg.banner_ad_show_level;
}

// Unlike the banner rule, this one looks at no configuration switch; Init has already settled
// whether the view exists.
bool MaxAdManager::ShouldShowMrecAd() {
  if (RemovedAds()) return false;
  return MaxLevel() >= GlobalConfig::GetGameConfig().mrec_ad_show_level;
}

std::string MaxAdManager::GetNetworkName(const std::string& adUnitId) {
  return Ads::Sdk().NetworkName(adUnitId);
}

void MaxAdManager::Log(const std::string& adUnitId, const std::string& eventName, int errorCode) {
  Json params = Json::object();
  params["network"] = GetNetworkName(adUnitId);
  if (eventName == "inter_ad_show" || eventName == "banner_ad_show" || eventName == "mrec_ad_show")
    params["count"] = CommonUtil::GetIncrCount(eventName);
  if (errorCode != 0) params["code"] = errorCode;
  EventManager::Track(eventName, params);
}

// ---- interstitial -----------------------------------------------------------------------------------

void MaxInterstitialAd::Start() {
  if (started_) return;
  started_ = true;
  unit_ = GameConfigKey::MaxInterstitialAdUnitId();
  MaxAdManager::Log(unit_, "inter_ad_init");
  // Subscribed before the first Load, so its result cannot be missed. Notices of other units come
  // through the same event, hence the filter.
  notices_ = Ads::Sdk().OnNotice.Add([this](const AdNotice& n) {
    if (n.adUnitId == unit_ && n.format == AdFormat::Interstitial) OnNotice(n);
  });
  Load();
}

void MaxInterstitialAd::Load() {
  MaxAdManager::Log(unit_, "inter_ad_load");
  Ads::Sdk().LoadAd(AdFormat::Interstitial, unit_);
}

bool MaxInterstitialAd::IsReady() const { return started_ && Ads::Sdk().IsAdReady(unit_); }

void MaxInterstitialAd::ShowAd() {
  if (IsReady()) Ads::Sdk().ShowAd(unit_);
}

void MaxInterstitialAd::OnNotice(const AdNotice& n) {
  using K = AdNotice::Kind;
  switch (n.kind) {
    case K::Loaded:
      MaxAdManager::Log(unit_, "inter_ad_load_success");
      // A success ends the run of failures, so the next one waits 2 s again.
      retryAttempt = 0;
      break;
    case K::LoadFailed: {
      MaxAdManager::Log(unit_, "inter_ad_load_fail", n.errorCode);
      // Counted before the delay is computed, so the first failure gives AdRetryDelay(1), which is
      // 2 s.
      ++retryAttempt;
      std::weak_ptr<int> alive = alive_;
      // Dropping the earlier timer leaves a single retry pending.
      retry_.Cancel();
      retry_ = Scheduler::Delay(nullptr, AdRetryDelay(retryAttempt), [this, alive] {
        if (!alive.expired()) Load();
      });
      break;
    }
    case K::Displayed:
      MaxAdManager::Log(unit_, "inter_ad_show");
      // The interval runs from the moment the ad is on screen, so a failed display does not
      // restart it.
      QORVCommonUtil::NoteCurrentDatetime(MaxAdManager::lastAdTimeKey);
      break;
    case K::DisplayFailed:
      MaxAdManager::Log(unit_, "inter_ad_show_fail", n.errorCode);
      // A failed display, like a close, asks for the next ad at once; only failed loads wait.
      Load();
      break;
    case K::Clicked:
      MaxAdManager::Log(unit_, "inter_ad_click");
      break;
    case K::Hidden:
      MaxAdManager::Log(unit_, "inter_ad_load_close");
      Load();
      break;
    case K::Rewarded:
      break;
  }
}

// ---- rewarded ---------------------------------------------------------------------------------------

void MaxRewardedAd::Start() {
  if (started_) return;
  started_ = true;
  unit_ = GameConfigKey::MaxRewardedAdUnitId();
  MaxAdManager::Log(unit_, "rewarded_ad_init");
  notices_ = Ads::Sdk().OnNotice.Add([this](const AdNotice& n) {
    if (n.adUnitId == unit_ && n.format == AdFormat::Rewarded) OnNotice(n);
  });
  Load();
}

void MaxRewardedAd::Load() {
  MaxAdManager::Log(unit_, "rewarded_ad_load");
  Ads::Sdk().LoadAd(AdFormat::Rewarded, unit_);
}

bool MaxRewardedAd::IsReady() const { return started_ && Ads::Sdk().IsAdReady(unit_); }

bool MaxRewardedAd::ShowAd(OnRewarded completion, RewardedAdReward _reward, Node* owner,
                           std::function<void()> onClosed) {
  if (!IsReady()) {
    OnNotReady.Raise();
    return false;
  }
  // The callbacks and flags are set before the SDK call, so a notice that arrives during it finds
  // them ready.
  onAdRewarded_ = std::move(completion);
  onClosed_ = std::move(onClosed);
  reward = _reward;
  // owner_ is empty both when no owner was given and when the owner is gone; hasOwner_ tells the
  // two apart.
  owner_ = owner ? NodeRef(owner) : NodeRef();
  hasOwner_ = owner != nullptr;
  rewardPending_ = true;
  Ads::Sdk().ShowAd(unit_);
  EventManager::GetRewardAd();
  return true;
}

void MaxRewardedAd::Granted() {
  // Taken as it fires: a second notice for the same video, or one after it closed, pays nothing.
  if (!rewardPending_) return;
  rewardPending_ = false;
  Json params = Json::object();
  params["network"] = MaxAdManager::GetNetworkName(unit_);
  params["reward"] = RewardedAdRewardName(reward);
  params["count"] = CommonUtil::GetIncrCount("ad_rewarded");
  EventManager::Track("ad_rewarded", params);
  // Emptied before the call, so the callback cannot run twice and one stored while it runs is not
  // wiped.
  OnRewarded done = std::exchange(onAdRewarded_, nullptr);
  // A vanished owner stops only the callback: the event above and the time below are recorded
  // either way.
  bool ownerGone = hasOwner_ && !owner_;
  if (done && !ownerGone) done();
  // Writes the same key as an interstitial, so a video that paid also postpones the next
  // interstitial, while one closed without a reward leaves the time alone.
  QORVCommonUtil::NoteCurrentDatetime(MaxAdManager::lastAdTimeKey);
}

// Closes the round after a video was hidden or failed to show. A reward callback still waiting is
// dropped unpaid.
void MaxRewardedAd::Ended() {
  rewardPending_ = false;
  onAdRewarded_ = nullptr;
  auto closed = std::exchange(onClosed_, nullptr);
  // Worked out before the owner is cleared; afterwards an empty owner_ could no longer show
  // whether the node had gone.
  bool ownerGone = hasOwner_ && !owner_;
  owner_.reset();
  hasOwner_ = false;
  // Runs last, when the old round is fully cleared, so state set by the callback is not wiped
  // here.
  if (closed && !ownerGone) closed();
}

void MaxRewardedAd::OnNotice(const AdNotice& n) {
  using K = AdNotice::Kind;
  switch (n.kind) {
    case K::Loaded:
      MaxAdManager::Log(unit_, "rewarded_ad_load_success");
      retryAttempt = 0;
      break;
    case K::LoadFailed: {
      // The unit id is a setting: the line names the code only.
      tw::Log::Info("Max RewardedAd LoadFailedEvent: " + std::to_string(n.errorCode));
      MaxAdManager::Log(unit_, "rewarded_ad_load_fail", n.errorCode);
      // This counter is separate from the interstitial's, so failures of one kind do not lengthen
      // the waits of the other.
      ++retryAttempt;
      std::weak_ptr<int> alive = alive_;
      retry_.Cancel();
      retry_ = Scheduler::Delay(nullptr, AdRetryDelay(retryAttempt), [this, alive] {
        if (!alive.expired()) Load();
      });
      break;
    }
    case K::Displayed:
      MaxAdManager::Log(unit_, "rewarded_ad_show");
      break;
    case K::DisplayFailed:
      tw::Log::Info("Max RewardedAd FailedToDisplayEvent: " + std::to_string(n.errorCode));
      MaxAdManager::Log(unit_, "rewarded_ad_show_fail", n.errorCode);
      Ended();
      Load();
      break;
    case K::Clicked:
      MaxAdManager::Log(unit_, "rewarded_ad_click");
      break;
    case K::Hidden:
      MaxAdManager::Log(unit_, "rewarded_ad_close");
      Ended();
      Load();
      break;
    case K::Rewarded:
      Granted();
      break;
  }
}

// ---- banner and medium rectangle --------------------------------------------------------------------

void AdView::StartView(AdFormat format, const std::string& unit, const std::string& prefix) {
  if (started_) return;
  started_ = true;
  unit_ = unit;
  MaxAdManager::Log(unit_, prefix + "_ad_init");
  // Format and prefix are captured by copy because the handler outlives this call and the
  // reference it was given.
  notices_ = Ads::Sdk().OnNotice.Add([this, format, prefix](const AdNotice& n) {
    if (n.adUnitId != unit_ || n.format != format) return;
    if (n.kind == AdNotice::Kind::Loaded) {
      // Views have no branch for Displayed: each Loaded notice is logged as a show as well as a
      // load.
      MaxAdManager::Log(unit_, prefix + "_ad_show");
      MaxAdManager::Log(unit_, prefix + "_ad_load_success");
    } else if (n.kind == AdNotice::Kind::LoadFailed) {
      // Only logged: unlike the two video controllers, a view sets no retry timer here.
      MaxAdManager::Log(unit_, prefix + "_ad_load_fail", n.errorCode);
    } else if (n.kind == AdNotice::Kind::Clicked) {
      MaxAdManager::Log(unit_, prefix + "_ad_click");
    }
  });
  // Both at the bottom: the result variants that carry a medium rectangle leave their lower part free.
  Ads::Sdk().CreateAdView(format, unit_, AdViewPosition::BottomCenter);
}

void AdView::ShowAd() {
  // A view that was not started, say a banner switched off at Init, has no unit to name, so the
  // call does nothing.
  if (started_) Ads::Sdk().ShowAdView(unit_);
}

void AdView::HiddenAd() {
  if (started_) Ads::Sdk().HideAdView(unit_);
}

// The prefix is part of the event names: "banner" makes "banner_ad_show", which MaxAdManager::Log
// matches by its exact text to add the count. A changed prefix would lose that count.
void MaxBannerAd::Start() { StartView(AdFormat::Banner, GameConfigKey::MaxBannerAdUnitId(), "banner"); }

void MaxMrecAd::Start() { StartView(AdFormat::Mrec, GameConfigKey::MaxMrecAdUnitId(), "mrec"); }

}  // namespace tw
