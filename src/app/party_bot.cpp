// The bot in the party.
#include "app/party_bot.h"

#include <memory>

#include "core/auto_player.h"
#include "core/game_manager.h"
#include "modes/fast_eliminate.h"
#include "modes/party_manager.h"
#include "modes/party_ui.h"
#include "platform/clock.h"
#include "shell/home_ui.h"

namespace tw {

namespace {

int Today() {
  DateTime d = WallClock::Now();
  return d.Year() * 10000 + d.Month() * 100 + d.Day();
}

struct PartyBot {
  int quickDay = -1;  // the day the bot last opened a quick match

  // The day's free match is still to play (a match without a triple keeps it free: once a day).
  bool QuickDue() const {
    GameManager* gm = GameManager::HasInstance() ? GameManager::instance() : nullptr;
    return gm && gm->maxLevelID > 20 && PartyManager::instance().fastTimes >= PartyManager::kFastPerDay &&
           quickDay != Today();
  }
};

}  // namespace

// The match-end listener keeps a plain pointer to the bot, so the bot must outlive the returned
// subscription.
Subscription AttachPartyBot(AutoPlayer& bot) {
  auto state = std::make_shared<PartyBot>();
  bot.homeTargets.push_back([state]() -> Node* {
    HomeUI* home = HomeUI::Find();
    return home && state->QuickDue() ? home->partyBtn.get() : nullptr;
  });
  bot.popUpTargets.push_back([state](Node* pop) -> std::optional<Node*> {
    if (auto* game = pop->GetBehaviourInChildren<FastEliminateManager>()) {
      // The day is marked when the match is seen open, not when the hub is, so a hub visit alone
      // does not use it up.
      state->quickDay = Today();
      return game->BotTap();
    }
    // Once the match has marked the day, the same test picks the close button, which gets the bot
    // out of the hub.
    if (auto* hub = pop->GetBehaviour<PartyUI>())
      return (state->QuickDue() ? hub->fastBtn : hub->closeBtn).get();
    return std::nullopt;
  });
  AutoPlayer* self = &bot;
  return FastEliminateManager::OnGameEnded.Add([self](int32_t pot) {
    if (self->report) self->report("quick match pot " + std::to_string(pot));
  });
}

}  // namespace tw
