// A simple deterministic player on the rule model, for tests, --autoplay and the level tools.
#pragma once
#include <cstdint>
#include <vector>

#include "core/rules/board_state.h"
#include "core/rules/play_state.h"

namespace tw::rules {

// The next tile to tap, or -1 when none may be tapped now (empty board, or the tray cannot take a
// tile until a pending triple lands). Only uncovered board tiles (by the board's cover method) are
// chosen. Preference, in order:
//   1. a tile that completes a triple in the tray;
//   2. a tile that pairs with a tray tile when a third of its kind is (or becomes) uncovered;
//   3. a tile of a new kind with two more of its kind uncovered;
//   4. any other pair, then any other tile;
// never a tap that fills the tray without a triple while another tap exists, and after those that
// keep a triple in reach when the tray is one short of full. Ties go to the tile that uncovers the
// most tiles, then the higher layer, then the later board position.
// `graph` must describe the board's places (built from it, or from an ancestor state reached by taps).
int ChooseTap(const PlayState& state, const CoverGraph& graph);
// The same, building the graph from the state's board (O(tiles)).
int ChooseTap(const PlayState& state);

struct BotGame {
  PlayStatus status = PlayStatus::kPlaying;  // kWon or kLost at the end (kPlaying: tap budget spent)
  std::vector<int32_t> taps;                 // tile indices, in order
};

// Plays a whole game with instant landings (each tap lands before the next) and no props. The taps
// replay on a copy of the same start state through PlayState::TapAndLand to the same end.
BotGame PlayGame(PlayState state);

}  // namespace tw::rules
