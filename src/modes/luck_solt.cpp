// Lucky slot.
#include "modes/luck_solt.h"

#include <algorithm>
#include <cmath>

#include "modes/party_manager.h"
#include "platform/localization.h"
#include "platform/random.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"

namespace tw {

using namespace ui;

namespace {

// Runs a three-reel slot machine that charges for a spin, turns the reels and pays what they stop
// on. PressBegin checks the price, draws three numbers and has PartyManager take the spin;
// StartReels turns each draw into a braking distance. Update then moves the strips frame by frame
// until FixToItem picks the nearest symbol and eases the strip onto it. When the third strip has
// settled, Finish adds up the three symbols, pays them against spinGrant_ and shows the reward.
// isScorll blocks a second spin from the start until that point.
constexpr float kStartSpeed = 50.f;
constexpr float kTurnsBefore = 1980.f;  // ten symbol heights of travel per reel number
constexpr float kSettleTime = 0.4f;
constexpr float kPressDepth = 10.f;
constexpr float kPressTime = 0.1f;
constexpr float kHandScale = 0.8f;
constexpr float kHandBeat = 0.5f;
constexpr int32_t kFirstPrice = 180, kPriceStep = 20, kTopPrice = 300;

struct SymbolLook {
  const char* sprite;
  const char* label;
};

SymbolLook LookOf(SlotPayout p) {
  switch (p) {
    case SlotPayout::Tip:
      return {"emoji/1F4A1", ""};
    case SlotPayout::Recall:
      return {"emoji/21A9", ""};
    case SlotPayout::Nothing:
      return {"emoji/1F6AB", ""};
    case SlotPayout::Coins:
      // The 50 is only the text on the cell. Reward pays kCoinsSymbol, so the two have to be
      // changed together.
      return {"emoji/1FA99", "50"};
    case SlotPayout::Exchange:
      return {"emoji/1F500", ""};
    case SlotPayout::Ticket:
      return {"emoji/1F39F", ""};
  }
  return {"", ""};
}

}  // namespace

// Seven positions for six symbols: the last repeats the first, so the strip can jump from its end
// to its start unseen. The five bounds yield draws 0 to 5, which never name the repeated cell.
// Bounds must ascend and number two fewer than the positions.
const SlotReels& SlotReels::SixSymbols() {
  static const SlotReels r{{SlotPayout::Tip, SlotPayout::Recall, SlotPayout::Nothing, SlotPayout::Coins,
                            SlotPayout::Exchange, SlotPayout::Ticket, SlotPayout::Tip},
                           {0.167, 0.334, 0.501, 0.668, 0.835},
                           true};
  return r;
}

// The same scheme with five symbols and no Ticket: six positions, four bounds, and spins that do
// not count for the task.
const SlotReels& SlotReels::FiveSymbols() {
  static const SlotReels r{{SlotPayout::Tip, SlotPayout::Recall, SlotPayout::Nothing, SlotPayout::Coins,
                            SlotPayout::Exchange, SlotPayout::Tip},
                           {0.2, 0.4, 0.6, 0.8},
                           false};
  return r;
}

// totalLong is the depth at which the last position is at rest, six spacings past the first with
// seven positions. The list must not be empty, or the unsigned size minus one would wrap round.
LuckSolt::LuckSolt(const SlotReels& reels)
    : totalLong(offsetEdge + spacing * static_cast<float>(reels.positions.size() - 1)), reels_(reels) {}

void LuckSolt::Bind(Binder& b) {
  b("coinsText", coinsText);
  b("scroll1", scroll1);
  b("scroll2", scroll2);
  b("scroll3", scroll3);
  b("freeIcon", freeIcon);
  b("numberLayout", numberLayout);
  b("helpHand", helpHand);
  b("closeBtn", closeBtn);
  b("spinBtn", spinBtn);
}

void LuckSolt::Awake() {
  RegisterSingleton();
  for (NodeRef* s : {&scroll1, &scroll2, &scroll3}) FillStrip(s->get());
  toastManager = NodeRef(Templates::Instantiate(toastManagerPrefab, node()));
  // The resting heights are read once, before any press can move the nodes, and both pointer
  // handlers aim at them.
  if (Node* f = freeIcon.get()) freeOriginY = f->position.y;
  if (Node* n = numberLayout.get()) numberOriginY = n->position.y;
  OnClick(spinBtn, [this] { PressBegin(); });
  OnClick(closeBtn, [this] { PressClose(); });
  ResetScroll();
  RefreshFree();
  SetText(coinsText, std::to_string(QORVCoinsManager::instance().Coins()));
  Listen(QORVCoinsManager::CoinsUpdated, [this](int32_t c) { SetText(coinsText, std::to_string(c)); });
  Listen(PartyManager::OnTimesUpdate, [this] { RefreshFree(); });
}

void LuckSolt::OnDestroy() {
  StopListening();
  UnregisterSingleton();
}

void LuckSolt::FillStrip(Node* strip) {
  if (!strip) return;
  strip->DestroyChildren();
  const int last = static_cast<int>(reels_.positions.size()) - 1;
  // One cell more at each end, what the wrapping strip has there, so that a rest at either end
  // shows its neighbours as the reel goes round.
  for (int i = -1; i <= last + 1; ++i) {
    Node* cell = Templates::Instantiate(symbolPrefab, strip);
    if (!cell) continue;
    // The last position repeats the first, so the neighbours lie one further in. With seven
    // positions, cell -1 shows position 5 and cell 7 shows position 1.
    const int shown = i < 0 ? last - 1 : i > last ? 1 : i;
    cell->name = "Symbol" + std::to_string(i);
    // Cell i sits at the exact height that a strip at y = -(offsetEdge + spacing * i) brings to
    // the resting point; FixToItem relies on the same formula.
    cell->position = {0, offsetEdge + spacing * static_cast<float>(i)};
    SymbolLook look = LookOf(reels_.positions[static_cast<size_t>(shown)]);
    if (Node* icon = cell->Find("Icon"); icon && icon->picture) icon->picture->sprite = look.sprite;
    if (Node* label = cell->Find("Label"); label && label->text) label->text->value = look.label;
  }
}

int32_t LuckSolt::Price(int32_t n) {
  if (n <= 0) return 0;
  // The first paid spin already includes one step: n = 1 costs 200, n = 2 costs 220, and from n =
  // 6 on the price stays at 300.
  return std::min(kFirstPrice + kPriceStep * n, kTopPrice);
}

// Sets the button and playPrice from the play count. It runs again on each OnTimesUpdate, and
// PressBegin charges whatever it stored last.
void LuckSolt::RefreshFree() {
  const int32_t n = PartyManager::instance().luckPlayCount;
  Node* hand = helpHand.get();
  if (n == 0) {
    SetActive(freeIcon, true);
    SetActive(numberLayout, false);
    playPrice = 0;
    // The flag keeps repeated updates from stacking further endless pulses on the hand.
    if (hand && !handPulsing_) {
      handPulsing_ = true;
      hand->SetActive(true);
      hand->scale = {1.f, 1.f};
      Tweens::Scale(hand, kHandScale, kHandBeat).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    }
    return;
  }
  handPulsing_ = false;
  if (hand) {
    TweenEngine::KillAll(hand);
    hand->scale = {1.f, 1.f};
    hand->SetActive(false);
  }
  SetActive(freeIcon, false);
  SetActive(numberLayout, true);
  if (Node* layout = numberLayout.get()) {
    // The coin mark belongs to the button's design; only the digits beside it are rebuilt.
    std::vector<Node*> digits;
    // Collected first and destroyed afterwards, because destroying a child changes the list being
    // walked.
    for (const auto& c : layout->children())
      if (c->name != "Icon") digits.push_back(c.get());
    for (Node* d : digits) d->DestroyImmediate();
  }
  playPrice = Price(n);
  // Three digits, highest first: 240 gives 2, 4 and 0. Paid prices run from 200 to 300, so there
  // is no leading zero to hide.
  CreatNum(playPrice / 100 % 10);
  CreatNum(playPrice / 10 % 10);
  CreatNum(playPrice % 10);
}

void LuckSolt::CreatNum(int32_t index) {
  Node* layout = numberLayout.get();
  // A digit without an entry in numSprites is left out.
  if (!layout || index < 0 || index >= static_cast<int32_t>(numSprites.size())) return;
  Node* digit = Templates::Instantiate(numPrefab, layout);
  if (!digit) return;
  digit->name = "Digit";
  if (digit->text) digit->text->value = numSprites[static_cast<size_t>(index)];
}

void LuckSolt::PointerDown() {
  // Both faces of the button move, though only one is showing. The target is an absolute height,
  // so quick repeated presses do not push them ever lower.
  for (auto [ref, y] : {std::pair{&freeIcon, freeOriginY}, std::pair{&numberLayout, numberOriginY}})
    if (Node* n = ref->get()) Tweens::LocalMoveY(n, y - kPressDepth, kPressTime);
}

void LuckSolt::PointerUp() {
  for (auto [ref, y] : {std::pair{&freeIcon, freeOriginY}, std::pair{&numberLayout, numberOriginY}})
    if (Node* n = ref->get()) Tweens::LocalMoveY(n, y, kPressTime);
}

void LuckSolt::PressBegin() {
  if (isScorll) return;
  QORVCoinsManager& wallet = QORVCoinsManager::instance();
  // A free spin has a playPrice of 0, so an empty wallet passes.
  if (wallet.Coins() < playPrice) {
    if (Node* t = toastManager.get())
      if (auto* tm = t->GetBehaviour<ToastManager>()) tm->ShowToast(Localization::Get("Not enough coins"));
    return;
  }
  const int32_t r1 = RandomIndex(tw::Random::Value());
  const int32_t r2 = RandomIndex(tw::Random::Value());
  const int32_t r3 = RandomIndex(tw::Random::Value());
  // Price and plays are taken with the spin stored: paid when the reels stop, or void (the price
  // returned) if a kill comes first.
  spinGrant_ = PartyManager::instance().TakeSpin(playPrice);
  if (reels_.countsTask) TaskManager::FinishTask(kSlotTask);
  // The close button stays hidden until Finish brings it back, so the screen is not closed with it
  // in mid-spin.
  SetActive(closeBtn, false);
  StartReels(r1, r2, r3);
}

int32_t LuckSolt::RandomIndex(float u) const {
  const double x = u;
  for (size_t i = 0; i < reels_.drawBounds.size(); ++i)
    if (x < reels_.drawBounds[i]) return static_cast<int32_t>(i);
  return static_cast<int32_t>(reels_.drawBounds.size());
}

// The steady braking that brings a speed to zero over a distance, from v² + 2ad = 0. A speed of 50
// over 2500 units gives -0.5 per frame, about 100 frames. The distance must be above zero.
float LuckSolt::GetA(float speed, float distance) { return speed * speed / (-2.f * distance); }

LuckSolt::Reel LuckSolt::ReelAt(int k) {
  switch (k) {
    case 0:
      return {&scroll1, &speed1, &del1, &selectIndex1};
    case 1:
      return {&scroll2, &speed2, &del2, &selectIndex2};
    default:
      return {&scroll3, &speed3, &del3, &selectIndex3};
  }
}

void LuckSolt::ResetScroll() {
  for (int k = 0; k < 3; ++k) {
    Node* s = ReelAt(k).scroll->get();
    if (!s) continue;
    // A leftover settling move would go on pulling the strip, so it is killed before the position
    // is set.
    TweenEngine::KillAll(s);
    s->position.y = -offsetEdge;
    settling_[static_cast<size_t>(k)] = false;
  }
  paid_ = {};
}

void LuckSolt::StartReels(int32_t r1, int32_t r2, int32_t r3) {
  // Resetting first puts each strip on its first cell, the starting point for the distances below,
  // and empties paid_ of the last spin.
  ResetScroll();
  isScorll = true;
  const int32_t draws[3] = {r1, r2, r3};
  for (int k = 0; k < 3; ++k) {
    Reel reel = ReelAt(k);
    *reel.speed = kStartSpeed;
    // Each reel travels 1980 units more than the one before. That is ten symbols, while a draw
    // adds five at most, so the reels stop in order and the third is last, as Finish needs. The
    // draw sets only the travel; the symbol paid is read from where the strip stops.
    const float distance =
        spacing * static_cast<float>(draws[k]) + offsetEdge + kTurnsBefore * static_cast<float>(k + 1);
    *reel.del = GetA(kStartSpeed, distance);
  }
}

void LuckSolt::Update(float) {
  // Counted in frames, not seconds: a reel stops after the same travel at any frame rate.
  for (int k = 0; k < 3; ++k) {
    Reel reel = ReelAt(k);
    if (*reel.speed <= 0) continue;
    Node* s = reel.scroll->get();
    if (!s) continue;
    s->position.y = s->position.y - *reel.speed;
    *reel.speed = *reel.speed + *reel.del;
    // Reached once per spin, since a speed of zero or less skips the reel from the next frame on.
    // It also marks the strip as settling before the wrap below looks at it.
    if (*reel.speed <= 0) FixToItem(k);
  }
  for (int k = 0; k < 3; ++k) {
    Node* s = ReelAt(k).scroll->get();
    // A settling strip belongs to its move; it wraps on the frame after the move ends.
    if (!s || settling_[static_cast<size_t>(k)] || s->position.y > -totalLong) continue;
    // Together the two lines move the strip up by the distance between the first and last
    // positions. Both show the same symbol, and any overshoot is kept, so the jump does not show.
    s->position.y = s->position.y + totalLong;
    s->position.y = s->position.y - offsetEdge;
  }
}

void LuckSolt::FixToItem(int k) {
  Reel reel = ReelAt(k);
  Node* s = reel.scroll->get();
  if (!s) return;
  const float a = std::fabs(s->position.y);
  int32_t b = 0;
  float best = std::fabs(offsetEdge - a);
  for (int32_t i = 1; i < static_cast<int32_t>(reels_.positions.size()); ++i) {
    const float d = std::fabs(offsetEdge + spacing * static_cast<float>(i) - a);
    // With the strict comparison, a strip exactly between two cells goes to the lower index.
    if (d < best) {
      best = d;
      b = i;
    }
  }
  *reel.selectIndex = b;
  settling_[static_cast<size_t>(k)] = true;
  // The index is stored before this move starts, so Finish can read the first two reels even if
  // they were still easing.
  Tweens::LocalMoveY(s, -(offsetEdge + spacing * static_cast<float>(b)), kSettleTime).OnComplete([this, k] {
    settling_[static_cast<size_t>(k)] = false;
    if (k == 2) Finish();
  });
}

void LuckSolt::Reward(int32_t index) {
  // An index outside the strip adds nothing. The last position holds the same symbol as the first,
  // so stopping on either pays alike.
  if (index < 0 || index >= static_cast<int32_t>(reels_.positions.size())) return;
  switch (reels_.positions[static_cast<size_t>(index)]) {
    case SlotPayout::Tip:
      ++paid_.tip;
      break;
    case SlotPayout::Recall:
      ++paid_.recall;
      break;
    case SlotPayout::Nothing:
      break;
    case SlotPayout::Coins:
      paid_.coins += kCoinsSymbol;
      break;
    case SlotPayout::Exchange:
      ++paid_.exchange;
      break;
    case SlotPayout::Ticket:
      ++paid_.tickets;
      break;
  }
}

void LuckSolt::Finish() {
  isScorll = false;
  // Equal symbols add up, with no bonus for a match: Coins, Coins, Nothing gives twice
  // kCoinsSymbol.
  Reward(selectIndex1);
  Reward(selectIndex2);
  Reward(selectIndex3);
  SetActive(closeBtn, true);
  const CommonRewardModel model = reward();
  // Paid as the reels stop; the pop-up shows it (and pays once more for a video).
  if (!spinGrant_.empty()) PartyManager::PaySpin(spinGrant_, model);
  // The grant is handed to the pop-up before it is cleared, and clearing it keeps it from being
  // paid with a later spin.
  ShowPartyRewar(model, {}, spinGrant_);
  spinGrant_.clear();
}

void LuckSolt::PressClose() { CloseLuckSolt(); }

void SlotSpinButton::OnPointerDown(PointerEvent&) {
  // The button finds its screen through its parents, so it has to sit somewhere beneath the
  // LuckSolt node.
  if (LuckSolt* s = node()->GetBehaviourInParent<LuckSolt>()) s->PointerDown();
}

void SlotSpinButton::OnPointerUp(PointerEvent&) {
  if (LuckSolt* s = node()->GetBehaviourInParent<LuckSolt>()) s->PointerUp();
}

std::string LuckSolt::PopUpName() {
  // Both names must match the controllers registered in RegisterLuckSoltControllers.
  return GameUserData::IsInstallVersionOlder146() ? "LuckSolt" : "LuckSoltOld";
}
void ShowLuckSolt() { PopUpManager::Show<LuckSolt>(); }
void CloseLuckSolt() { PopUpManager::Close<LuckSolt>(); }

void RegisterLuckSoltControllers() {
  Templates::RegisterController<LuckSolt>("LuckSolt");
  Templates::RegisterController<LuckSoltOld>("LuckSoltOld");
  Templates::RegisterController<SlotSpinButton>("SlotSpinButton");
}

}  // namespace tw
