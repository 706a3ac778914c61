// Playing dealt levels on the rule model: the bot's games, the search's taps and their replay.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/rules/deal.h"
#include "level_set.h"
#include "report.h"
#include "solver.h"

namespace tw::levels {

// The rule code's test bot with the plain seven-slot tray and no props. Reads only its own copy of
// the board, so report workers may run it side by side.
BotGame DefaultBot();

// A winning tap sequence for the level dealt with `seed` (as DealLevel deals it), as tile indices
// in the board order of that deal (allChessObjs at level start), or nullopt when the search finds
// none within its budget. For replays through the game's own tap path.
std::optional<std::vector<int32_t>> WinningTaps(const LevelSet& set, int level, uint64_t seed,
                                                const SolveLimits& limits = {},
                                                const DealOptions& options = {});

// Taps the tiles one by one through rules::PlayState (each landing before the next tap), seven
// slots, no props: true when every tap is accepted and the last one wins the level.
bool ReplayWins(const rules::DealResult& deal, const std::vector<int32_t>& taps);

}  // namespace tw::levels
