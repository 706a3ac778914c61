// The bot in the party.
#include "modes/party_bot.h"

#include <memory>

#include "core/auto_player.h"
#include "core/game_manager.h"
#include "modes/fast_eliminate.h"
#include "modes/luck_solt.h"
#include "modes/party_manager.h"
#include "modes/party_ui.h"
#include "platform/clock.h"
#include "shell/ui/home_ports.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

namespace {

// The wall-clock day: each party game is played once a day.
int64_t Today() { return WallClock::Now().Date().seconds; }

// Turns one reel symbol into the word the bot's report uses. The 50 is written out here instead of
// being read from LuckSolt::kCoinsSymbol, so a change of that constant does not reach the report.
const char* PaidName(SlotPayout p) {
  switch (p) {
    case SlotPayout::Tip:
      return "tip";
    case SlotPayout::Recall:
      return "recall";
    case SlotPayout::Nothing:
      return "none";
    case SlotPayout::Coins:
      return "50 coins";
    case SlotPayout::Exchange:
      return "exchange";
    case SlotPayout::Ticket:
      return "ticket";
  }
  return "?";
}

// One instance is shared by the home and pop-up callbacks: the day noted while a match is open is
// what stops the party button and the hub's quick button from being chosen again.
struct PartyBot {
  int64_t quickDay = -1;  // the day the bot last opened a quick match

  // The day's free match is still to play (a match without a triple keeps it free: once a day).
  bool QuickDue() const {
    GameManager* gm = GameManager::HasInstance() ? GameManager::instance() : nullptr;
    // The level must be above 20, so 21 is the first that counts, and the allowance must still be
    // the full 3; at 2 left nothing is due.
    return gm && gm->maxLevelID > SlotErrand::kPartyOpensAfter &&
           PartyManager::instance().fastTimes >= PartyManager::kFastPerDay && quickDay != Today();
  }
};

}  // namespace

Subscription AttachPartyBot(AutoPlayer& bot) {
  auto state = std::make_shared<PartyBot>();
  bot.homeTargets.push_back([state]() -> Node* {
    HomePage* home = HomePage::Find();
    return home && state->QuickDue() ? home->partyBtn.get() : nullptr;
  });
  // An empty optional means the pop-up is neither the match nor the hub, which is different from
  // an answer that holds a null node.
  bot.popUpTargets.push_back([state](Node* pop) -> std::optional<Node*> {
    if (auto* game = pop->GetBehaviourInChildren<FastEliminateManager>()) {
      // Written again at each look while the match is open, so a match that runs past midnight
      // counts for the new day.
      state->quickDay = Today();
      return game->BotTap();
    }
    // Once the match has noted its day, QuickDue is false and the same hub is left through its
    // close button.
    if (auto* hub = pop->GetBehaviour<PartyUI>())
      return (state->QuickDue() ? hub->fastBtn : hub->closeBtn).get();
    return std::nullopt;
  });
  AutoPlayer* self = &bot;
  return FastEliminateManager::OnGameEnded.Add([self](int32_t pot) {
    if (self->report) self->report("quick match pot " + std::to_string(pot));
  });
}

std::string SlotErrand::PaidLine(const LuckSolt& slot) {
  std::string line = "slot paid";
  const int32_t stops[3] = {slot.selectIndex1, slot.selectIndex2, slot.selectIndex3};
  const auto& positions = slot.reels().positions;
  for (int k = 0; k < 3; ++k) {
    // A negative stop becomes a huge index here, so the range check below turns it into "?" as it
    // does a stop past the strip's end.
    const size_t i = static_cast<size_t>(stops[k]);
    line += std::string(k ? ", " : " ") + (i < positions.size() ? PaidName(positions[i]) : "?");
  }
  return line;
}

bool SlotErrand::Due() const {
  const GameManager* gm = GameManager::instance();
  return gm && gm->maxLevelID > kPartyOpensAfter && doneDay_ != Today();
}

// Each call does at most one thing: open the slot, tap the spin, wait, or report and close. slot_
// and tapped_ carry the progress between calls.
bool SlotErrand::Step() {
  LuckSolt* slot = slot_ ? slot_->GetBehaviour<LuckSolt>() : nullptr;
  if (!slot) {
    // The slot may have been closed from elsewhere; its handle is dropped, and doneDay_ keeps Due
    // from opening another one today.
    slot_.reset();
    if (!Due()) return false;
    GameManager* gm = GameManager::instance();
    PopUpManager* pm = PopUpManager::instance();
    // Only from the home page at rest.
    if (!pm || gm->gameUI || !HomePage::Find() || AutoPlayer::TopPopUp()) return false;
    // Noted before the slot opens, so an opening that fails is not tried again until the next day.
    doneDay_ = Today();
    ShowLuckSolt();
    if (LuckSolt* opened = LuckSolt::Find()) slot_ = opened->nodeRef();
    tapped_ = false;
    return true;
  }
  if (AutoPlayer::TopPopUp() != slot->node()) return slot->isScorll;  // the reward pop-up is the bot's
  if (slot->isScorll) return true;
  if (!tapped_) {
    tapped_ = true;
    // Read before the tap: TakeSpin raises this count, so an unchanged count after the tap means
    // that no spin was taken.
    spinsBefore_ = PartyManager::instance().luckPlayCount;
    return AutoPlayer::TapNodeCentre(slot->spinBtn.get());
  }
  if (report) {
    if (PartyManager::instance().luckPlayCount == spinsBefore_)
      report("slot short of coins for " + std::to_string(slot->playPrice));
    else
      report(PaidLine(*slot));
  }
  slot_.reset();
  return AutoPlayer::TapNodeCentre(slot->closeBtn.get());
}

void AttachSlotErrand(AutoPlayer& bot) {
  auto errand = std::make_shared<SlotErrand>();
  AutoPlayer* self = &bot;
  // Looks up the bot's report at each line, so it may be set or replaced after the errand is
  // attached.
  errand->report = [self](const std::string& line) {
    if (self->report) self->report(line);
  };
  bot.errands.push_back({[errand] { return errand->Due(); }, [errand] { return errand->Step(); }});
}

}  // namespace tw
