// The test bot's party games: the day's free quick match once the party is open, played through taps.
#pragma once
#include "platform/event.h"

namespace tw {

class AutoPlayer;

// Teaches the bot the party hub and the quick match; reports "quick match pot 27" after each match.
// The answer keeps the report subscribed.
Subscription AttachPartyBot(AutoPlayer& bot);

}  // namespace tw
