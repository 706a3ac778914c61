// The tap path through board and tray.
#include "core/rules/play_state.h"

namespace tw::rules {

// Moves tiles from the board into the tray and settles each landing into the game's status. Press
// asks the tray for room before it takes the tile off the board, so a refusal changes neither. The
// Arrival it returns has to reach Land, which has the tray clear a triple and records the outcome.
std::optional<Arrival> PlayState::Press(int tile, bool refreshCover) {
  if (!board.OnBoard(tile) || !tray.CheckCanSurvival()) return std::nullopt;
  board.RemoveChess(tile, refreshCover);
  return tray.AddChess(tile, board.tile(tile).id);
}

std::optional<Arrival> PlayState::Tap(int tile) {
  if (!board.able(tile)) return std::nullopt;
  return Press(tile);
}

LandResult PlayState::Land(const Arrival& arrival) {
  LandResult r = tray.Land(arrival, board);
  if (status == PlayStatus::kPlaying) {
    if (r.won) {
      status = PlayStatus::kWon;
    } else if (r.lost) {
      status = PlayStatus::kLost;
    }
  }
  return r;
}

std::optional<LandResult> PlayState::TapAndLand(int tile) {
  auto a = Tap(tile);
  if (!a) return std::nullopt;
  LandResult r = Land(*a);
  // No Boom animation to wait for: the exploded tray tile goes at once.
  for (int32_t t : r.exploded) tray.RemoveFromList(t, board);
  return r;
}

std::vector<TraySlot> PlayState::Revive() {
  status = PlayStatus::kPlaying;
  return tray.Resurgence(board);
}

std::optional<std::vector<Arrival>> PlayState::Tip() {
  TipChoice c = tray.AutoTip(board);
  if (!c.ok) return std::nullopt;
  std::vector<Arrival> out;
  // Each Press asks the tray again, so a refused tile is left out and the later ones are still
  // tried.
  for (int32_t t : c.tiles)
    if (auto a = Press(t)) out.push_back(*a);
  return out;
}

}  // namespace tw::rules
