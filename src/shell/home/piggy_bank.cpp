// Piggy bank.
#include "shell/home/piggy_bank.h"

#include <algorithm>

#include "platform/localization.h"
#include "platform/random.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "services/qorv_purchaser.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

using ui::OnClick;
using ui::SetActive;
using ui::SetText;

// Seconds between two falling coins.
constexpr float kCoinEvery = 0.5f;

void Interactable(const NodeRef& ref, bool on) {
  if (Node* n = ref.get(); n && n->button) n->button->interactable = on;
}

}  // namespace

void PiggyBank::Bind(Binder& b) {
  b("progress", progress);
  b("progressCoins", progressCoins);
  b("coinsText", coinsText);
  b("title", title);
  b("subTitle", subTitle);
  b("buyBtn", buyBtn);
  b("disBtn", disBtn);
  b("butBtnAd", butBtnAd);
  b("disBtnAd", disBtnAd);
  b("adCount1", adCount1);
  b("adCount2", adCount2);
  b("coinsMianT", coinsMianT);
  b("targetT", targetT);
  b.Optional("closeBtn", closeBtn);
}

void PiggyBank::Awake() {
  OnClick(buyBtn, [this] { PressBuy(); });
  OnClick(butBtnAd, [this] { PressBuyAd(); });
  OnClick(closeBtn, [this] { PressClose(); });
  // A bought piggy bank closes the pop-up that sold it.
  Listen(QORVPurchaser::OnPiggyBankPurchased, [] { ClosePiggyBank(); });
}

void PiggyBank::Start() {
  const int32_t count = QORVCoinsManager::instance().piggyBankCount;
  // Full here means enough to be bought; the pot can go on growing up to kPiggyBankMaxCoins.
  const bool full = count >= GameConfigKey::PiggyBankCanPurchase;
  adWay_ = GlobalConfig::GetGameConfig().piggy_ad_type;
  // The pot is opened either by purchase or by watching ads, each with its own button and cover.
  // With adWay_ set, butBtnAd and disBtnAd are used, and buyBtn and disBtn are hidden.
  const NodeRef& on = adWay_ ? butBtnAd : buyBtn;
  const NodeRef& cover = adWay_ ? disBtnAd : disBtn;
  SetActive(adWay_ ? buyBtn : butBtnAd, false);
  SetActive(adWay_ ? disBtn : disBtnAd, false);
  SetActive(on, true);
  Interactable(on, full);
  // The cover lies on the button until the pot can be opened, while the button itself stays
  // visible but does not respond.
  SetActive(cover, !full);
  SetText(title, Localization::Get(full ? "PiggyIsFull" : "Save more coins!"));
  SetText(subTitle, Localization::Get(full ? "PiggyDes2" : "PiggyDes"));
  SetText(coinsText, std::to_string(count));
  SetProgress(count);
  adCount = SettingsStore::GetInt(adCountKey, 0);
  RefreshAdCount();
  // 0 is below the purchase limit, 1 can be bought but still has room, 2 has reached the maximum.
  const int status = count < GameConfigKey::PiggyBankCanPurchase    ? 0
                     : count < QORVCoinsManager::kPiggyBankMaxCoins ? 1
                                                                    : 2;
  EventManager::Track("click_piggybank",
                      std::map<std::string, std::string>{{"status", std::to_string(status)}});
  CreatCoins();
}

float PiggyBank::MarkerX(int32_t count) {
  // The limits keep the marker on the bar at both ends: an empty pot gives 0 + 10 = 10, which is
  // raised to 40, and nothing goes beyond 550.
  return std::clamp(static_cast<float>(count) / QORVCoinsManager::kPiggyBankMaxCoins * kBarWidth + 10.f, 40.f,
                    550.f);
}

void PiggyBank::SetProgress(int32_t count) {
  // The fill uses the plain share of the maximum, without the marker's offset and limits, so near
  // the ends the two do not line up exactly.
  if (Node* p = progress.get(); p && p->picture)
    p->picture->fillAmount =
        std::clamp(static_cast<float>(count) / QORVCoinsManager::kPiggyBankMaxCoins, 0.f, 1.f);
  // The bar's own frame runs from its left end; the marker is placed along it.
  if (Node* m = progressCoins.get()) m->position = {MarkerX(count), 3.5f};
}

void PiggyBank::RefreshAdCount() {
  const std::string text = std::to_string(adCount) + "/" + std::to_string(kAdsToBreak);
  SetText(adCount1, text);
  SetText(adCount2, text);
}

void PiggyBank::CreatCoins() {
  Node* area = coinsMianT.get();
  // Without an area there is nothing to drop coins into, so the timer is not started.
  if (!area) return;
  // Decoration only: its draws come from the effect stream and never move a game draw.
  Scheduler::Repeat(node(), 0.f, kCoinEvery, [this] {
    // Looked up again on each tick, as the timer keeps running after this method returns and
    // either node may have gone.
    Node* area = coinsMianT.get();
    Node* target = targetT.get();
    if (!area || !target) return;
    Node* coin = Templates::Instantiate(coinsPrefab, area);
    if (!coin) return;
    const Vec2 half = {area->size.x / 2, area->size.y / 2};
    // Measured from the area's centre: a width of 200 gives -100 to 100.
    coin->position = {EffectRandom::Range(-half.x, half.x), EffectRandom::Range(-half.y, half.y)};
    // The fall and the growth share this duration, so a coin that starts at half size reaches full
    // size just as it lands.
    const float d = EffectRandom::Range(1.f, 1.5f);
    const Vec2 full = coin->scale;
    coin->scale = {full.x / 2, full.y / 2};
    // A coin that has dropped into the slot goes, so that a screen left open does not pile them up.
    NodeRef ref(coin);
    Tweens::LocalMove(coin, target->position, d).SetEase(Ease::Linear).OnComplete([ref] {
      if (Node* n = ref.get()) n->Destroy();
    });
    Tweens::Scale(coin, full, d);
  });
}

void PiggyBank::PressBuy() {
  // The count is checked again at the press and does not rely on the state the button was given in
  // Start.
  if (QORVCoinsManager::instance().piggyBankCount < GameConfigKey::PiggyBankCanPurchase) return;
  QORVPurchaser::instance().BuyPiggyBank();
}

void PiggyBank::PressBuyAd() {
  if (QORVCoinsManager::instance().piggyBankCount < GameConfigKey::PiggyBankCanPurchase) return;
  // The reward is handled in OnAdRewarded, so the press alone does not change adCount.
  MaxRewardedAd::instance().ShowAd([this] { OnAdRewarded(); }, RewardedAdReward::FreeProps, node());
}

void PiggyBank::OnAdRewarded() {
  ++adCount;
  // The video that reaches kAdsToBreak opens the pot and sets the count back to 0, so the next pot
  // starts from nothing.
  const bool breaks = adCount >= kAdsToBreak;
  if (breaks) adCount = 0;
  // The count is stored with the pot's payment, so that a quit never pays a pot twice or loses a
  // watched video.
  SettingsStore::Batch([&] {
    // Every rewarded video is stored at once, so progress towards the pot survives closing the
    // screen; Start reads it back.
    SettingsStore::SetInt(adCountKey, adCount);
    if (breaks) QORVCoinsManager::instance().AddAndClearPiggyBank();
  });
  // The task's file is written once the pot's payment is committed.
  if (breaks) TaskManager::FinishTask(6, 1);
  RefreshAdCount();
  if (breaks) PressClose();
}

void PiggyBank::PressClose() { ClosePiggyBank(); }

void ShowPiggyBank() { PopUpManager::Show<PiggyBank>(); }
// Reached in three ways: the close button, the purchase event, and the last video of the ad way.
void ClosePiggyBank() { PopUpManager::Close<PiggyBank>(); }

}  // namespace tw
