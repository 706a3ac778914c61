// The bot's way into battles: once battle is open, after every won level it goes home, opens the
// battle page, spends (or buys) a ticket, plays the battle through the real screens and reports it.
#pragma once
#include <memory>

namespace tw {

class AutoPlayer;

// Keeps the bot's battle rules for as long as it lives (the subscriptions end with it).
class BattleAutoplay {
 public:
  explicit BattleAutoplay(AutoPlayer* bot);
  ~BattleAutoplay();
  BattleAutoplay(const BattleAutoplay&) = delete;
  BattleAutoplay& operator=(const BattleAutoplay&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tw
