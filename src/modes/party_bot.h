// The test bot's party games: the day's free quick match and the day's slot spin once the party is
// open, played through taps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/event.h"
#include "platform/scene.h"

namespace tw {

class AutoPlayer;
class LuckSolt;

// Teaches the bot the party hub and the quick match; reports "quick match pot 27" after each match.
// The answer keeps the report subscribed.
Subscription AttachPartyBot(AutoPlayer& bot);

// The autoplay's daily spin: once the party is open, once a day of the wall clock, it opens the slot
// from the home page, taps the spin, reports what the reels paid ("slot paid tip, 50 coins, none")
// and closes the slot once its reward is collected.
class SlotErrand {
 public:
  static constexpr int32_t kPartyOpensAfter = 20;  // the home page's party button opens above this level

  std::function<void(const std::string&)> report;

  bool Due() const;
  // One look of the bot: true when it acted (or waits on the reels).
  bool Step();
  // What the reel stops pay, as the report names them.
  static std::string PaidLine(const LuckSolt& slot);

 private:
  int64_t doneDay_ = -1;  // the wall-clock day of the last spin tried
  NodeRef slot_;          // the slot this errand opened
  bool tapped_ = false;
  int32_t spinsBefore_ = 0;
};

// Gives the bot a slot errand of its own, reporting through the bot's report.
void AttachSlotErrand(AutoPlayer& bot);

}  // namespace tw
