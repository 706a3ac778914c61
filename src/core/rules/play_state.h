// One game's rule state (board + tray) and the tap path through both, for screens, bot and tools.
#pragma once
#include <optional>
#include <vector>

#include "core/rules/board_state.h"
#include "core/rules/tray.h"

namespace tw::rules {

enum class PlayStatus : uint8_t { kPlaying, kWon, kLost };

// The level controller's view of one level. A screen drives it as the game does:
//   tap on an uncovered tile -> Tap(i) (or Press(i) from its own gate) -> fly arrival.tile to
//   arrival.slot and slide the tray from there -> on landing Land(arrival) -> remove the cleared
//   tiles, slide the rest, react to won / lost.
// Tools with no animation use TapAndLand. The battle rules (OnGameOver(false) -> BattleReset,
// rebuild on an empty board) stay with the battle controller; LandResult carries what it needs.
class PlayState {
 public:
  PlayState() = default;
  PlayState(BoardState board, Tray tray) : board(std::move(board)), tray(std::move(tray)) {}

  BoardState board;
  Tray tray;
  // Ends once: the first won / lost of a landing; a Revive returns to playing.
  PlayStatus status = PlayStatus::kPlaying;

  // ChessOnPress after the guide's gate: nullopt when the tile is not on the board or the tray cannot
  // take a tile (the tap has no effect). Not gated by status or cover, like the game (the tip presses
  // covered tiles). refreshCover = false while a tutorial lesson runs.
  std::optional<Arrival> Press(int tile, bool refreshCover = true);
  // A player's tap: Press, for a tile that is on the board and uncovered.
  std::optional<Arrival> Tap(int tile);
  // The arrival's move ended. Sets status on the first outcome (won before lost).
  LandResult Land(const Arrival& arrival);
  // Tap and land at once (an exploded tray tile leaves at once too); nullopt when refused.
  // With every tap landed before the next, the tray never holds a triple between taps, so it is a
  // multiset of kinds with at most 2 of each, and a tap loses exactly when it brings the tray to
  // maxCount tiles without completing a triple; the order of the slots only matters to a recall.
  std::optional<LandResult> TapAndLand(int tile);

  // Recall prop: the rightmost tray tile back to the board (nullopt: empty tray, nothing used).
  std::optional<TraySlot> Recall() { return tray.ResetFirstChess(board); }
  // Revive after a loss: playing again, up to three tiles from the right end back to the board.
  std::vector<TraySlot> Revive();
  // Tip prop: nullopt when refused (keep the prop); otherwise the arrivals of the pressed tiles, in
  // pressing order, each to be landed in turn (possibly none pressed when a triple was pending).
  std::optional<std::vector<Arrival>> Tip();
  // Exchange prop: the kinds on the board reshuffled; the tray is not touched.
  void Exchange(RandomStream& random) { board.RandomAllChess(random); }
};

}  // namespace tw::rules
