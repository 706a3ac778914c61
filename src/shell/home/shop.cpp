// Shop, store products, gift pack, free offers and extra-slot offers.
#include "shell/home/shop.h"

#include <string>

#include "core/base_game_play.h"
#include "core/game_buffer_manager.h"
#include "core/game_play_ui.h"
#include "platform/localization.h"
#include "platform/screen_helpers.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/collect_anima.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "progression/maps/map_manager.h"
#include "progression/treasure.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/iap_config.h"
#include "services/max_ad_manager.h"
#include "services/qorv_purchaser.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

using ui::OnClick;
using ui::SetActive;
using ui::SetSprite;
using ui::SetText;

// What the level screen left of today's extra-slot offers.
int32_t TodaysOffersLeft() {
  // With nothing stored yet, the full daily allowance counts as left. This only reads: the count
  // goes down in GridAdUnlock::PressAd.
  return SettingsStore::GetInt(BaseGamePlay::dayGridCountKey, BaseGamePlay::kDailyGridOffers);
}

// Takes a localization key, not finished text. Without a pop-up manager the message is dropped.
void Toast(const char* key) {
  if (PopUpManager* pm = PopUpManager::instance()) pm->ShowToast(Localization::Get(key));
}

}  // namespace

// ---- store products ----------------------------------------------------------------------------------

void ShopProducts::Bind(Binder& b) {
  b.Optional("noAdsItem", noAdsItem);
  b("restoreBtn", restoreBtn);
  b("list", list);
}

// Goes through the rows once, so rows added to the list later get neither a handler nor a price.
// The purchase events are not tied to one panel: each living copy receives them, and Speaks
// decides which one reacts.
void ShopProducts::Awake() {
  if (Node* l = list.get())
    for (auto& item : l->children()) {
      // A product row is named by its catalogue index; its button is the row or its "Buy" child.
      int32_t index = std::stoi(item->name);
      // A row name must start with a number, since std::stoi throws on other text. A row without a
      // usable button is skipped entirely, price included.
      Node* btn = item->button ? item.get() : item->Find("Buy");
      if (!btn || !btn->button) continue;
      // Index and button are captured by value, as both are locals of this loop. The button is
      // remembered as the place the coins fly from if the purchase succeeds.
      btn->button->AddListener([this, index, btn] {
        lastButton_ = NodeRef(btn);
        PressPurchase(index);
      });
      // The name is checked against the catalogue before it is used as an index. A row outside it
      // keeps its button but gets no price.
      if (index >= 0 && static_cast<size_t>(index) < IAPConfig::instance().allProducts.size())
        if (Node* price = item->Find("Buy/Price"); price && price->text) {
          char buf[32];
          // Always two decimals: a price of 5 is shown as "$5.00". snprintf cuts the text off at
          // the buffer's size.
          std::snprintf(buf, sizeof buf, "$%.2f", IAPConfig::instance().allProducts[index].price);
          price->text->value = buf;
        }
    }
  OnClick(restoreBtn, [this] { PressResetore(); });
  Listen(QORVPurchaser::OnPurchaseSucceed, [this] { PurchaseSuccess(); });
  Listen(QORVPurchaser::OnRemoveAdsPurchased, [this] { CheckRemoveAds(); });
  Listen(QORVBasePurchaser::OnRestoreSucceed, [this] { RestoreSuccess(); });
}

// Decides whether this copy of the panel may react to a purchase or restore event, so that the
// player sees one toast and not two. With the shop card open over the home page, the home copy
// finds no Shop among its parents but finds the open card, and returns false; the card's own copy
// returns true if it is visible.
bool ShopProducts::Speaks() const {
  if (!node()->activeInHierarchy()) return false;
  // The home page's copy stays quiet under an open shop card, which speaks for both.
  if (!node()->GetBehaviourInParent<Shop>())
    if (PopUpManager::FindOpen<Shop>()) return false;
  return true;
}

// The index is stored before the purchase starts, so it is already in place even if the success
// event comes at once. The button is set by the click handler, not here: a direct call shows no
// flying coins unless a button was remembered before.
void ShopProducts::PressPurchase(int32_t index) {
  lastIndex = index;
  QORVPurchaser::instance().BuyProduct(index);
}

void ShopProducts::PressResetore() { QORVPurchaser::instance().RestorePurchases(); }

void ShopProducts::PurchaseSuccess() {
  if (!Speaks()) return;
  Toast("Purchase succeed");
  const auto& products = IAPConfig::instance().allProducts;
  // Coins fly only if this panel started the purchase: it needs a valid catalogue index and a
  // button that still exists. A success that began elsewhere gets the toast alone.
  if (lastIndex >= 0 && static_cast<size_t>(lastIndex) < products.size() && lastButton_)
    if (PopUpManager* pm = PopUpManager::instance())
      pm->CollectCoinsToWallet(lastButton_.get(), products[lastIndex].value);
  // Forgetting the purchase keeps a later success that did not start here from replaying the coins
  // of this one.
  lastIndex = -1;
  lastButton_.reset();
}

void ShopProducts::RestoreSuccess() {
  if (Speaks()) Toast("Restore succeed");
}

// Works one way only: it hides the entry and never shows it again. Called from Start for an
// earlier purchase and from the event for a new one.
void ShopProducts::CheckRemoveAds() {
  if (GameUserData::instance().data.isRemoveAds) SetActive(noAdsItem, false);
}

// ---- shop --------------------------------------------------------------------------------------------

void Shop::Bind(Binder& b) {
  b("shopPanel", shopPanel);
  b("shopButtonOn", shopButtonOn);
  b("shopButtonOff", shopButtonOff);
  b("coinsPanel", coinsPanel);
  b("coinsButtonOn", coinsButtonOn);
  b("coinsButtonOff", coinsButtonOff);
  b.Optional("coinsText", coinsText);
  b("recallBtn", recallBtn);
  b("tipBtn", tipBtn);
  b("exchangeBtn", exchangeBtn);
  b.Optional("recallCount", recallCount);
  b.Optional("tipCount", tipCount);
  b.Optional("exchangeCount", exchangeCount);
  b("closeBtn", closeBtn);
}

// Only the "Off" tab buttons get handlers, because the "On" ones mark the tab already showing. Two
// subscriptions are needed: the balance and the prop counts are announced by different events.
void Shop::Awake() {
  OnClick(shopButtonOff, [this] { ShowShopPanel(); });
  OnClick(coinsButtonOff, [this] { ShowCoinsPanel(); });
  OnClick(recallBtn, [this] { PurchaseByCoins("recall"); });
  OnClick(tipBtn, [this] { PurchaseByCoins("tip"); });
  OnClick(exchangeBtn, [this] { PurchaseByCoins("exchange"); });
  OnClick(closeBtn, [this] { PressClose(); });
  Listen(QORVCoinsManager::CoinsUpdated, [this](int32_t) { Refresh(); });
  Listen(GameUserData::OnFreeUpdated, [this] { Refresh(); });
  Refresh();
}

// Reads everything anew, so it does not matter which event called it; the coin amount delivered
// with CoinsUpdated is ignored.
void Shop::Refresh() {
  const auto& d = GameUserData::instance().data;
  SetText(coinsText, std::to_string(QORVCoinsManager::instance().currentCoins));
  SetText(recallCount, std::to_string(d.recallCount));
  SetText(tipCount, std::to_string(d.autoTipCount));
  SetText(exchangeCount, std::to_string(d.exchangeCount));
}

// The exact mirror of ShowCoinsPanel: the same six nodes with the values swapped. A node added to
// one must be added to the other, or it stays in its old state after a switch.
void Shop::ShowShopPanel() {
  for (NodeRef* on : {&shopPanel, &shopButtonOn, &coinsButtonOff}) SetActive(*on, true);
  for (NodeRef* off : {&shopButtonOff, &coinsPanel, &coinsButtonOn}) SetActive(*off, false);
}

void Shop::ShowCoinsPanel() {
  for (NodeRef* on : {&shopPanel, &shopButtonOn, &coinsButtonOff}) SetActive(*on, false);
  for (NodeRef* off : {&shopButtonOff, &coinsPanel, &coinsButtonOn}) SetActive(*off, true);
}

// Buys one prop for PropPrice coins; a balance of exactly the price is enough. The type must be
// one of the three known words: any other would match no prop below, yet the coins would still be
// taken.
void Shop::PurchaseByCoins(const char* type) {
  QORVCoinsManager& wallet = QORVCoinsManager::instance();
  if (wallet.currentCoins < GameConfigKey::PropPrice) {
    Toast("Not enough coins");
    return;
  }
  // As a std::string, the comparisons below compare the letters and not the pointers. Each one
  // yields 0 or 1 and serves as the amount: "tip" adds 0, 1, 0.
  const std::string t = type;
  EventManager::Track("store_purchase_" + t);
  // Both raise the updates the shop listens to: its counts refresh from those.
  GameUserData::instance().AddFreeCount(t == "recall", t == "tip", t == "exchange", 0);
  wallet.RemoveCoins(GameConfigKey::PropPrice);
  Toast("Purchase succeed");
}

void Shop::PressClose() {
  PopUpManager* pm = PopUpManager::instance();
  const auto& d = GameUserData::instance().data;
  // What the player holds of the prop they came for. Without a wish the value is 1, so it never
  // looks like a shortage. Example: wishType Tip with autoTipCount 0 gives 0, and the free offer
  // follows; after buying one tip it gives 1, and the shop simply closes.
  const int32_t held = wishType == Recall     ? d.recallCount
                       : wishType == Tip      ? d.autoTipCount
                       : wishType == Exchange ? d.exchangeCount
                                              : 1;
  if (pm && wishType != None && held <= 0) {
    // The next card takes the cover as it is: no dimming out and in between.
    CloseShopNoCover();
    ShowFreeProps(wishType);
  } else if (pm) {
    CloseShop();
  }
  EventManager::Track("store_click_close");
}

// Chooses the tab explicitly, so the result does not depend on which tab the template shows. Show
// may return null, in which case nothing happens.
void ShowIAPShop() {
  if (auto* s = PopUpManager::Show<Shop>()) s->ShowShopPanel();
}
// propType is a Shop::PropType value. It is kept as the wish that PressClose checks when the
// player leaves.
void ShowCoinsShop(int32_t propType) {
  if (auto* s = PopUpManager::Show<Shop>()) {
    s->ShowCoinsPanel();
    s->wishType = propType;
  }
}
void CloseShop() { PopUpManager::Close<Shop>(); }
void CloseShopNoCover() { PopUpManager::Close<Shop>(true); }

// ---- gift --------------------------------------------------------------------------------------------

void Gift::Bind(Binder& b) {
  b("buyBtn", buyBtn);
  b("closeBtn", closeBtn);
}

void Gift::Awake() {
  OnClick(buyBtn, [this] { PressPurchase(); });
  OnClick(closeBtn, [this] { PressClose(); });
  // A bought gift closes the pop-up that sold it.
  Listen(QORVPurchaser::OnGiftPurchased, [] { CloseGift(); });
}

// The card stays open during the purchase and closes only on OnGiftPurchased, so a purchase that
// does not go through leaves the offer on screen.
void Gift::PressPurchase() { QORVPurchaser::instance().BuyGift(); }
void Gift::PressClose() { CloseGift(); }

void ShowGift() { PopUpManager::Show<Gift>(); }
void CloseGift() { PopUpManager::Close<Gift>(); }

// ---- free props --------------------------------------------------------------------------------------

void FreeProps::Bind(Binder& b) {
  b("propImage", propImage);
  b("propNumText", propNumText);
  b("watchBtn", watchBtn);
  b("closeBtn", closeBtn);
}

void FreeProps::Awake() {
  OnClick(watchBtn, [this] { PressWatch(); });
  OnClick(closeBtn, [this] { PressClose(); });
}

void FreeProps::Start() { EventManager::TrackWithLevel("free_prop_show_popup"); }

// Stores the amount in the counter of the chosen prop and leaves the other two alone; PressWatch
// later hands over all three. For Tip and 1 the card shows "+1" and the reward adds 0, 1, 0. Call
// it once per card: a second call with another type would leave the first amount standing, and
// both would be given. An unknown type changes nothing.
void FreeProps::SetUpProps(int32_t propType, int32_t propNum) {
  // Points at the member string, without copying. It is set whenever the code after the switch is
  // reached, since the default case returns.
  const std::string* sprite = nullptr;
  switch (propType) {
    case Shop::Recall:
      sprite = &recallSprite;
      recallCount = propNum;
      break;
    case Shop::Tip:
      sprite = &tipSprite;
      tipCount = propNum;
      break;
    case Shop::Exchange:
      sprite = &exchangeSprite;
      exchangeCount = propNum;
      break;
    default:
      return;
  }
  SetSprite(propImage, *sprite);
  SetText(propNumText, "+" + std::to_string(propNum));
}

// The click is tracked before the ad, so it counts attempts, not rewards. Props are added and the
// card closed only in the reward callback; without a reward the card stays and the player can try
// again.
void FreeProps::PressWatch() {
  EventManager::TrackWithLevel("free_prop_click_ad");
  MaxRewardedAd::instance().ShowAd(
      [this] {
        GameUserData::instance().AddFreeCount(recallCount, tipCount, exchangeCount, 0);
        CloseFreeProps();
      },
      RewardedAdReward::FreeProps, node());
}

void FreeProps::PressClose() {
  CloseFreeProps();
  EventManager::TrackWithLevel("free_prop_close_popup");
}

// The offer is always for a single prop.
void ShowFreeProps(int32_t type) {
  if (auto* f = PopUpManager::Show<FreeProps>()) f->SetUpProps(type, 1);
}
void CloseFreeProps() { PopUpManager::Close<FreeProps>(); }

// ---- free coins --------------------------------------------------------------------------------------

void FreeCoins::Bind(Binder& b) {
  b("windowView", windowView);
  b("resultView", resultView);
  b.Behaviour("treasure", treasure);
  b.Behaviour("collectAnima", collectAnima);
  b("okBtn", okBtn);
  b("collectBtn", collectBtn);
  b("closeBtn", closeBtn);
}

void FreeCoins::Awake() {
  // If the collect animation has no layout group of its own, it uses the treasure's items, so that
  // it has something to animate.
  if (collectAnima && treasure && !collectAnima->layoutGroup) collectAnima->layoutGroup = treasure->itemsObj;
  SetActive(windowView, true);
  SetActive(resultView, false);
  OnClick(okBtn, [this] { PressOk(); });
  OnClick(collectBtn, [this] { PressCollect(); });
  OnClick(closeBtn, [this] { PressClose(); });
}

// The change from offer to result happens only in the reward callback; until then the first view
// stays.
void FreeCoins::PressOk() {
  MaxRewardedAd::instance().ShowAd(
      [this] {
        SetActive(windowView, false);
        SetActive(resultView, true);
        if (treasure) treasure->ShowFressCoinsAnima();
      },
      RewardedAdReward::FreeCoins, node());
}

// The flag is set before the reward is taken and is not cleared again, so repeated presses during
// the animation cannot collect twice.
void FreeCoins::PressCollect() {
  if (showing) return;
  showing = true;
  if (treasure) treasure->GetReward();
  // Captures nothing: it looks up the level and the pop-up itself, so it does not rely on this
  // card's members when the animation ends. Outside a level there is no treasure timer to reset,
  // and it only closes the card.
  auto done = [] {
    if (BaseGamePlay* play = BaseGamePlay::Find())
      if (GamePlayUI* ui = play->ui()) ui->ResetTreasureTime();
    CloseFreeCoins();
  };
  // Without an animation the closing step runs at once; otherwise the card would stay open.
  if (collectAnima)
    collectAnima->Play(done);
  else
    done();
}

void FreeCoins::PressClose() { CloseFreeCoins(); }

void ShowFressCoins() { PopUpManager::Show<FreeCoins>(); }
void CloseFreeCoins() { PopUpManager::Close<FreeCoins>(); }

// ---- extra slot before a level -----------------------------------------------------------------------

void GridAdUnlock::Bind(Binder& b) {
  b("level", level);
  b("todyTimesText", todyTimesText);
  b("playBtn", playBtn);
  b("adBtn", adBtn);
}

void GridAdUnlock::Awake() {
  OnClick(playBtn, [this] { PressPlay(); });
  OnClick(adBtn, [this] { PressAd(); });
}

void GridAdUnlock::Start() {
  SetText(level, Localization::Get("Level") + MapManager::instance().CurrentLevelTitle());
  SetText(todyTimesText, std::to_string(TodaysOffersLeft()));
  // The play button starts at size zero and appears late: with a delay of 1 and a duration of 0.5
  // it reaches full size at 1.5, so the ad offer is seen first.
  if (Node* p = playBtn.get()) {
    p->scale = {0.f, 0.f};
    Tweens::Scale(p, 1.f, 0.5f).SetDelay(1.f);
  }
}

// The card takes one decision. The flag is shared with PressAd, so the level cannot be started
// twice from here.
void GridAdUnlock::PressPlay() {
  if (chosen_) return;
  chosen_ = true;
  CloseAdGridUI();
  if (BaseGamePlay* play = BaseGamePlay::Find()) play->PlayStart();
}

// Asking for the ad does not yet count as a choice: chosen_ is set only with the reward, so the
// play button still works if none comes.
void GridAdUnlock::PressAd() {
  if (chosen_) return;
  MaxRewardedAd::instance().ShowAd(
      [this] {
        // Tested again because the player may have pressed play between asking for the ad and the
        // reward.
        if (chosen_) return;
        chosen_ = true;
        // An offer is used up only by a reward, and the count stops at zero: 1 becomes 0, and 0
        // stays 0.
        SettingsStore::SetInt(BaseGamePlay::dayGridCountKey, std::max(TodaysOffersLeft() - 1, 0));
        CloseAdGridUI();
        // The level is started first and the slot added to the tray afterwards, the same start as
        // in PressPlay plus the extra box.
        if (BaseGamePlay* play = BaseGamePlay::Find()) play->PlayStart();
        if (GameBufferManager* tray = GameBufferManager::Find()) tray->BuyBox();
      },
      RewardedAdReward::grid, node());
}

void ShowAdGridUI() { PopUpManager::Show<GridAdUnlock>(); }
void CloseAdGridUI() { PopUpManager::Close<GridAdUnlock>(); }

// ---- extra slot inside a level -----------------------------------------------------------------------

void BoxPropShop::Bind(Binder& b) {
  b("coinsObj", coinsObj);
  b("adObj", adObj);
  b("myCoinsText", myCoinsText);
  b("coinsBtn", coinsBtn);
  b("adBtn", adBtn);
  b("closeBtn", closeBtn);
}

void BoxPropShop::Awake() {
  // The colours must be in place before the first Refresh below, which already uses them.
  greeColor = Templates::StyleColor("good", greeColor);
  redColor = Templates::StyleColor("bad", redColor);
  OnClick(coinsBtn, [this] { PressCoins(); });
  OnClick(adBtn, [this] { PressAd(); });
  OnClick(closeBtn, [this] { PressClose(); });
  Refresh(QORVCoinsManager::instance().currentCoins);
  Listen(QORVCoinsManager::CoinsUpdated, [this](int32_t coins) { Refresh(coins); });
}

// The configuration chooses the offer: 2 shows the ad, 1 shows the coins. Any other value leaves
// both parts as the template has them. The colour uses the same limit as PressCoins: with a cost
// of 300, a balance of 300 is red and 301 is green.
void BoxPropShop::Refresh(int32_t coins) {
  switch (GlobalConfig::GetGameConfig().game_buffer_type) {
    case 2:
      SetActive(adObj, true);
      SetActive(coinsObj, false);
      break;
    case 1:
      SetActive(coinsObj, true);
      SetActive(adObj, false);
      if (Node* t = myCoinsText.get(); t && t->text) {
        t->text->value = std::to_string(coins);
        t->text->color = coins <= cost ? redColor : greeColor;
      }
      break;
    default:
      break;
  }
}

// With 301 coins the purchase goes through and leaves 1; with 300 the shop opens instead. In that
// case done_ stays false and this method does not close the card, so the player can press again
// after buying coins.
void BoxPropShop::PressCoins() {
  if (done_) return;
  QORVCoinsManager& wallet = QORVCoinsManager::instance();
  // The slot needs more than its price: a balance of exactly the price goes to the shop too.
  if (wallet.currentCoins <= cost) {
    ShowIAPShop();
    return;
  }
  wallet.RemoveCoins(cost);
  Finish();
}

// Finish runs only from the reward, so an ad without one leaves the offer open.
void BoxPropShop::PressAd() {
  if (done_) return;
  MaxRewardedAd::instance().ShowAd([this] { Finish(); }, RewardedAdReward::PartyFastTimes, node());
}

// The common end of both offers. done_ is tested here as well as at the press, since an ad's
// reward may arrive after the slot was already bought with coins; only the first of the two adds a
// box.
void BoxPropShop::Finish() {
  if (done_) return;
  done_ = true;
  if (GameBufferManager* tray = GameBufferManager::Find()) {
    tray->BuyBox();
    CloseBoxPropShop();
  }
}

void BoxPropShop::PressClose() { CloseBoxPropShop(); }

void ShowBoxPropShop() { PopUpManager::Show<BoxPropShop>(); }
void CloseBoxPropShop() { PopUpManager::Close<BoxPropShop>(); }

// These are class names, not always pop-up names: GridAdUnlock has "AdGridUI" as its kPopUp, and
// ShopProducts has none, being a panel inside other screens.
void RegisterShopControllers() {
  Templates::RegisterController<ShopProducts>("ShopProducts");
  Templates::RegisterController<Shop>("Shop");
  Templates::RegisterController<Gift>("Gift");
  Templates::RegisterController<FreeProps>("FreeProps");
  Templates::RegisterController<FreeCoins>("FreeCoins");
  Templates::RegisterController<GridAdUnlock>("GridAdUnlock");
  Templates::RegisterController<BoxPropShop>("BoxPropShop");
}

}  // namespace tw
