// Party hub.
#include "modes/party_ui.h"

#include "core/outer_screens.h"
#include "modes/luck_solt.h"
#include "modes/party_manager.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "player/qorv_coins_manager.h"
#include "progression/treasure.h"
#include "services/event_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

namespace {}  // namespace

// Must run before Awake, which attaches the click handlers to these nodes and fills in the texts.
void PartyUI::Bind(Binder& b) {
  b("coinsText", coinsText);
  b("progressText", progressText);
  b("progressImg", progressImg);
  b("fastTimesText", fastTimesText);
  b("luckDotImg", luckDotImg);
  b("fastDotImg", fastDotImg);
  b("closeBtn", closeBtn);
  b("coinsBtn", coinsBtn);
  b("luckBtn", luckBtn);
  b("fastBtn", fastBtn);
  b("treasureBtn", treasureBtn);
}

void PartyUI::Awake() {
  toastManager = NodeRef(Templates::Instantiate(toastManagerPrefab, node()));
  ui::OnClick(closeBtn, [this] { PressClose(); });
  ui::OnClick(coinsBtn, [this] { PressCoins(); });
  ui::OnClick(luckBtn, [this] { PressLuckSlot(); });
  ui::OnClick(fastBtn, [this] { PressFast(); });
  ui::OnClick(treasureBtn, [this] { PressTreasure(); });
  // The counts and the coins are drawn once by hand, since the two events listened to below report
  // only later changes.
  RefreshUI();
  ui::SetText(coinsText, std::to_string(QORVCoinsManager::instance().Coins()));
  Listen(QORVCoinsManager::CoinsUpdated,
         [this](int32_t coins) { ui::SetText(coinsText, std::to_string(coins)); });
  Listen(PartyManager::OnTimesUpdate, [this] { RefreshUI(); });
}

// Redraws everything from PartyManager's current counts and keeps nothing itself, so it can be
// called at any time and any number of times.
void PartyUI::RefreshUI() {
  const PartyManager& party = PartyManager::instance();
  ui::SetText(fastTimesText,
              std::to_string(party.fastTimes) + "/" + std::to_string(PartyManager::kFastPerDay));
  ui::SetText(progressText,
              std::to_string(party.totalPlayTimes) + "/" + std::to_string(PartyManager::kTreasurePlays));
  // Seven plays fill 0.7 of the bar. The count can pass 10 while the chest waits, so the fill is
  // capped at 1 while the text goes on to show 13/10.
  if (Node* bar = progressImg.get(); bar && bar->picture)
    bar->picture->fillAmount = std::min(
        1.f, static_cast<float>(party.totalPlayTimes) / static_cast<float>(PartyManager::kTreasurePlays));
  // The quick-match dot stays while any match is left, including those that ask for a video; the
  // slot's dot goes out with the day's first spin.
  ui::SetActive(fastDotImg, party.fastTimes > 0);
  ui::SetActive(luckDotImg, party.luckPlayCount <= 0);
}

void PartyUI::PressCoins() { OuterScreens::Open(OuterScreens::Get().iapShop); }

void PartyUI::PressClose() { ClosePartyUI(); }

void PartyUI::PressLuckSlot() {
  ShowLuckSolt();
  EventManager::Track("party_click_luckyturn");
}

// The plays are spent when the chest opens, not when its reward is collected. GetTreasure raises
// OnTimesUpdate, so the hub's bar drops at once, and a second press stops at the check above
// unless ten plays are there again.
void PartyUI::PressTreasure() {
  PartyManager& party = PartyManager::instance();
  if (!party.CanGetTreasure()) return;
  ShowPartyTreasure();
  party.GetTreasure();
  EventManager::Track("party_click_chest");
}

// Passing false keeps WatchForFast from sending the daily task's event; the hub sends its own, and
// only when OpenFast did something.
void PartyUI::PressFast() {
  if (PartyManager::OpenFast(false)) EventManager::Track("party_click_fasteliminate");
}

// ---- PartyTreasure ------------------------------------------------------------------------------

void PartyTreasure::Bind(Binder& b) {
  b.Behaviour("treasure", treasure);
  b("collectionBtn", collectionBtn);
}

// The collect button starts hidden and is shown by the delay set in Start, so the chest animation
// gets a second before the reward can be taken.
void PartyTreasure::Awake() {
  ui::SetActive(collectionBtn, false);
  ui::OnClick(collectionBtn, [this] { PressCollection(); });
}

void PartyTreasure::Start() {
  if (treasure) treasure->ShowPartyTreasureAnima();
  // The delayed call holds a copy of the node reference instead of this, so it does not depend on
  // the behaviour's own fields when it runs.
  NodeRef btn = collectionBtn;
  Scheduler::Delay(node(), kCollectAfter, [btn] { ui::SetActive(btn, true); });
}

// The flag is set before the reward is asked for, so further taps while the pop-up is closing do
// not call GetReward again. Without a bound treasure the pop-up still closes.
void PartyTreasure::PressCollection() {
  if (collected_) return;
  collected_ = true;
  if (treasure) treasure->GetReward();
  ClosePartyTreasure();
}

// ---- Pop-ups ------------------------------------------------------------------------------------

void ShowPartyUI() { PopUpManager::Show<PartyUI>(); }
void ClosePartyUI() { PopUpManager::Close<PartyUI>(); }
void ShowPartyTreasure() { PopUpManager::Show<PartyTreasure>(); }
void ClosePartyTreasure() { PopUpManager::Close<PartyTreasure>(); }

}  // namespace tw
