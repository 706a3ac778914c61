// Battle page, matching, ticket shop and result.
#include "modes/battle_screens.h"

#include <algorithm>

#include "core/game_manager.h"
#include "modes/battle_game_manager.h"
#include "modes/leaderboard.h"
#include "modes/season_manager.h"
#include "platform/json.h"
#include "platform/localization.h"
#include "platform/random.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "services/event_manager.h"
#include "shell/ui/avatar_setup.h"
#include "shell/ui/game_asset_manager.h"
#include "shell/ui/lock_break.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

using ui::OnClick;
using ui::SetActive;
using ui::SetText;

namespace {

// Leads the player from the battle page through matching to the result and back. The battle page
// opens the matching pop-up, where playing spends a ticket, counts seconds for a random wait and
// then starts the battle; without a ticket it opens the shop instead. The result pop-up works out
// and books the trophies during its setup, and leaving it returns from the battle, with another
// matching if the player continues. The screens share the ticket count in GameUserData, and a
// ticket notice redraws it on the battle page and in matching.
void Toast(const std::string& key) {
  if (PopUpManager* pm = GameManager::HasInstance() ? PopUpManager::instance() : nullptr)
    pm->ShowToast(Localization::Get(key));
}

// The instance check comes first and cuts the expression short, so without a GameManager battle
// counts as locked.
bool CanPlayBattle() { return GameManager::HasInstance() && GameManager::instance()->CanPlayBattle(); }

std::string Tickets() { return std::to_string(GameUserData::instance().data.battleInfo.battleTicket); }

}  // namespace

// ---- BattleUI -------------------------------------------------------------------------------------

void BattleUI::Bind(Binder& b) {
  b("cover", cover);
  b("fakeCover", fakeCover);
  b("ticket", ticket);
  b("battleBtn", battleBtn);
  b("commingBtn", commingBtn);
}

void BattleUI::Awake() {
  OnClick(battleBtn, [this] { PressBattle(); });
  // The cover shares the button's handler, so a tap on the locked page reaches the unlock hint in
  // PressBattle.
  OnClick(cover, [this] { PressBattle(); });
  OnClick(commingBtn, [this] { PressComming(); });
  Listen(GameUserData::OnTicketUpdated, [this] { RefreshTicket(); });
  Listen(GameManager::OnMaxLevelChange, [this] { RefreshPartyUI(); });
}

void BattleUI::Start() {
  SetActive(fakeCover, false);
  RefreshTicket();
  RefreshPartyUI();
}

void BattleUI::RefreshTicket() { SetText(ticket, Tickets()); }

// Only hides the cover and never shows it, so it can be called repeatedly: at start, on a level
// change and after the unlock animation.
void BattleUI::RefreshPartyUI() {
  if (CanPlayBattle()) SetActive(cover, false);
}

void BattleUI::PressBattle() {
  if (!CanPlayBattle()) {
    Toast("Pass 2-5 to unlock");
    return;
  }
  if (GameManager::HasInstance()) ShowBattleMatching();
  EventManager::Track("click_showndown");
}

void BattleUI::PressComming() { Toast("Coming soon"); }

void BattleUI::UnlockAnima() {
  Node* fake = fakeCover.get();
  Node* lock = fake ? fake->Find("Lock") : nullptr;
  // Without the copy or its "Lock" child there is nothing to animate, so the page goes straight to
  // its current state.
  if (!fake || !lock) {
    RefreshPartyUI();
    return;
  }
  // The copy stands in for the cover while it breaks open.
  SetActive(cover, false);
  fake->SetActive(true);
  fake->opacity = 1;
  BreakLock(
      fake, lock, [] { return GameAssetManager::instance()->breakLock; }, [this] { RefreshPartyUI(); });
}

// ---- BattleMatching -------------------------------------------------------------------------------

void BattleMatching::Bind(Binder& b) {
  b("view1", view1);
  b("ticketText", ticketText);
  b("view2", view2);
  b("timeTitle", timeTitle);
  b("playBtn", playBtn);
  b("closeBtn", closeBtn);
}

void BattleMatching::Awake() {
  OnClick(playBtn, [this] { PressPlay(); });
  OnClick(closeBtn, [this] { Close(); });
  Listen(GameUserData::OnTicketUpdated, [this] { RefreshTicket(); });
}

void BattleMatching::Start() {
  titleTime = 0;
  SetActive(view1, true);
  SetActive(view2, false);
  RefreshTicket();
}

// The counter and the wait both capture this, so they must not outlive the pop-up.
void BattleMatching::OnDestroy() { search_.Reset(); }

void BattleMatching::RefreshTicket() { SetText(ticketText, Tickets()); }

void BattleMatching::ShowCounter() { SetText(timeTitle, std::to_string(titleTime) + "S"); }

void BattleMatching::PressPlay() {
  // searching_ is never set back, so further taps while the views change cannot spend a second
  // ticket.
  if (searching_) return;
  // Tested before searching_ is set, so the player can buy a ticket in the shop and press play
  // again.
  if (GameUserData::instance().data.battleInfo.battleTicket <= 0) {
    if (GameManager::HasInstance()) ShowBuyTicket();
    return;
  }
  searching_ = true;
  GameUserData::instance().UseTicket();
  // Nothing gives a spent ticket back, so from here the pop-up cannot be closed by hand.
  SetActive(closeBtn, false);
  if (Node* v1 = view1.get()) {
    // The tween's callback holds node references instead of this and looks view2 up again, as the
    // pop-up may be gone when it runs. The first view shrinks for 0.2 seconds, then the second
    // grows for as long.
    NodeRef v1Ref(v1), v2Ref = view2;
    Tweens::Scale(v1, 0.2f, 0.2f).OnComplete([v1Ref, v2Ref] {
      SetActive(v1Ref, false);
      if (Node* v2 = v2Ref.get()) {
        v2->SetActive(true);
        v2->scale = {0.2f, 0.2f};
        Tweens::Scale(v2, 1.f, 0.2f);
      }
    });
  } else {
    SetActive(view2, true);
  }
  titleTime = 0;
  ShowCounter();
  // The first tick comes after a full second, so a wait of 3.5 seconds shows 0S, 1S, 2S and 3S.
  Scheduler::Repeat(search_, 1.f, 1.f, [this] {
    ++titleTime;
    ShowCounter();
  });
  Scheduler::Delay(search_, Random::Range(kSearchMin, kSearchMax), [this] {
    // Stops the counter before the pop-up closes. The start that follows goes through the battle
    // manager and uses no member of this pop-up.
    search_.Reset();
    if (GameManager::HasInstance()) CloseBattleMatching();
    BattleGameManager::instance().GameStart();
  });
}

void BattleMatching::Close() {
  search_.Reset();
  if (GameManager::HasInstance()) CloseBattleMatching();
}

void ShowBattleMatching() { PopUpManager::Show<BattleMatching>(); }
void CloseBattleMatching() { PopUpManager::Close<BattleMatching>(); }

// ---- BattleTicket ---------------------------------------------------------------------------------

void BattleTicket::Bind(Binder& b) {
  b("buyBtn", buyBtn);
  b("closeBtn", closeBtn);
}

void BattleTicket::Awake() {
  OnClick(buyBtn, [this] { Buy(); });
  OnClick(closeBtn, [this] { PressClose(); });
}

void BattleTicket::Buy() {
  QORVCoinsManager& coins = QORVCoinsManager::instance();
  // Exactly 200 coins are enough. On a shortage the shop stays open and nothing is charged.
  if (coins.Coins() < kPrice) {
    Toast("Not enough coins");
    return;
  }
  EventManager::Track("battle_purchase_ticket");
  coins.RemoveCoins(kPrice);
  GameUserData::instance().AddTicket(kTicketsPerPurchase);
  PressClose();
}

void BattleTicket::PressClose() {
  if (GameManager::HasInstance()) CloseBuyTicket();
}

void ShowBuyTicket() { PopUpManager::Show<BattleTicket>(); }
void CloseBuyTicket() { PopUpManager::Close<BattleTicket>(); }

// ---- BattleResult ---------------------------------------------------------------------------------

int32_t BattleResult::Award(int32_t myScore, int32_t aiScore) {
  // 350 against 200 gives 50 x 350 / 200 = 87.5, cut to 87. Against 0 points the divisor is 100,
  // so 300 earns 150. A negative own score counts as 0.
  float divisor = static_cast<float>(aiScore > 0 ? aiScore : 100);
  float d = 50.f * static_cast<float>(std::max(myScore, 0)) / divisor;
  // Kept inside the integer range: a float beyond it converts to an undefined value.
  return static_cast<int32_t>(std::min(d, 2.0e9f));
}

void BattleResult::Bind(Binder& b) {
  b("winHead", winHead);
  b("failedHead", failedHead);
  b("rankScore", rankScore);
  b("rank", rank);
  b("myScoreText", myScoreText);
  b("aiScoreText", aiScoreText);
  b("ticketText", ticketText);
  b("myAvatar", myAvatar);
  b("aiAvatar", aiAvatar);
  b.Optional("bindObj", bindObj);
  b("continueBtn", continueBtn);
  b("closeBtn", closeBtn);
}

void BattleResult::Awake() {
  OnClick(continueBtn, [this] { PressContinue(); });
  OnClick(closeBtn, [this] { PressClose(); });
}

// Call it once per battle: it books trophies and finishes tasks as well as filling in the texts.
void BattleResult::Setup(int32_t myScore, int32_t aiScore) {
  const ManInfo& ai = BattleGameManager::instance().randomAI;
  // A draw counts as a win: 500 against 500 shows the winning head and earns 50.
  bool lost = myScore < aiScore;
  SetActive(winHead, !lost);
  SetActive(failedHead, lost);
  Color color = ParseColor(Json(lost ? failedColor : winColor));
  for (const NodeRef* r : {&rankScore, &rank})
    if (Node* n = r->get(); n && n->text) n->text->color = color;
  int32_t d = Award(myScore, aiScore);
  // A week that ended during the battle starts over first: these trophies belong to the new one.
  SeasonManager::instance().ApplyNewSeason();
  GameUserData& user = GameUserData::instance();
  // The trophies are booked only further down, so the new total is added up here: 1200 with an
  // award of 87 reads "1287(87)". Booking first would count the award twice in this text.
  SetText(rankScore,
          FormatText("{0}({1})", {std::to_string(user.data.battleInfo.rankScore + d), std::to_string(d)}));
  // The leaderboard lives on the season page; "-" while the home screen is not up.
  SetText(rank, Leaderboard::MyRankText());
  SetText(myScoreText, std::to_string(myScore));
  SetText(aiScoreText, std::to_string(aiScore));
  SetText(ticketText, Tickets());
  if (Node* n = myAvatar.get())
    if (auto* a = n->GetBehaviour<AvatarSetup>()) a->SetupWithMyInfo();
  if (Node* n = aiAvatar.get())
    if (auto* a = n->GetBehaviour<AvatarSetup>()) a->SetupWithInfo(ai);
  user.GetTrophy(d);
  // Raised after the booking, so a handler already finds GetTrophy done.
  OnTrophiesBooked.Raise(d);
  // The reported level is the score in whole hundreds: 350 is sent as 3.
  EventManager::Track(lost ? "battle_lose" : "battle_win", Json{{"level", myScore / 100}});
  // Task 8 needs a win or a draw, while task 11 is finished by a lost battle too.
  if (!lost) TaskManager::FinishTask(8);
  TaskManager::FinishTask(11);
}

bool BattleResult::Leave() {
  // Lets only the first tap through. Otherwise continue and close pressed in quick succession
  // would run GameBack twice.
  if (leaving_) return false;
  leaving_ = true;
  BattleGameManager::instance().GameBack();
  if (GameManager::HasInstance()) CloseBattleResult();
  return true;
}

void BattleResult::PressContinue() {
  // Matching opens only if this tap did the leaving, and only after the result has been told to
  // close.
  if (Leave())
    if (GameManager::HasInstance()) ShowBattleMatching();
}

void BattleResult::PressClose() { Leave(); }

void ShowBattleResult(int32_t myScore, int32_t aiScore) {
  // If the pop-up cannot be shown, Setup does not run and no trophies are booked.
  if (BattleResult* r = PopUpManager::Show<BattleResult>()) r->Setup(myScore, aiScore);
}
void CloseBattleResult() { PopUpManager::Close<BattleResult>(); }

}  // namespace tw
