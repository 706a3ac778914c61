// Advertising calls of the result screens.
#include "progression/result_ads.h"

#include "platform/localization.h"
#include "shell/pop_up_manager.h"

namespace tw {

// Passes the result screens' ad requests to replaceable slots and treats an empty slot as no ad
// available. Both callbacks are moved into the slot, so after a false answer nothing is kept here
// to run later.
bool ResultAds::ShowRewardedAd(const std::string& kind, std::function<void()> onRewarded,
                               std::function<void()> onClosed) {
  if (ShowRewarded && ShowRewarded(kind, std::move(onRewarded), std::move(onClosed))) return true;
  if (PopUpManager* pm = PopUpManager::instance()) pm->ShowToast(Localization::Get("Loading ads"));
  return false;
}

void ResultAds::ShowMrecAd() {
  // The permission slot is asked first; an empty one counts as a refusal.
  if (ShouldShowMrecAd && ShouldShowMrecAd() && ShowMrecAdSlot) ShowMrecAdSlot();
}

void ResultAds::HideMrecAd() {
  if (HideMrecAdSlot) HideMrecAdSlot();
}

void ResultAds::Clear() {
  ShowRewarded = {};
  ShouldShowMrecAd = {};
  ShowMrecAdSlot = {};
  HideMrecAdSlot = {};
}

}  // namespace tw
