// The bot's way into battles: once battle is open, after every won level it goes home, opens the
// battle page, spends (or buys) a ticket, plays the battle through the real screens and reports it.
#pragma once
#include <memory>

#include "platform/event.h"

namespace tw {

class AutoPlayer;

// Keeps the bot's battle rules for as long as it lives (the subscriptions end with it). The targets
// it gives the bot share its state, so the bot may keep them longer.
class BattleAutoplay {
 public:
  explicit BattleAutoplay(AutoPlayer* bot);
  ~BattleAutoplay();
  BattleAutoplay(const BattleAutoplay&) = delete;
  BattleAutoplay& operator=(const BattleAutoplay&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
  Subscription levelEnded_, battleEnded_, booked_, seasonBegun_;
};

}  // namespace tw
