// Playing dealt levels on the rule model: the bot's games, the search's taps and their replay.
#include "play.h"

#include "core/rules/bot.h"
#include "core/rules/play_state.h"

namespace tw::levels {

// Plays dealt levels without the game around them. The bot plays a deal to its end and counts only
// a won status, while WinningTaps deals a level, searches it and returns the taps of a win.
// ReplayWins checks such taps against the rules.
BotGame DefaultBot() {
  return [](const rules::DealResult& deal, uint64_t) {
    return rules::PlayGame(rules::PlayState(deal.board, rules::Tray())).status == rules::PlayStatus::kWon;
  };
}

std::optional<std::vector<int32_t>> WinningTaps(const LevelSet& set, int level, uint64_t seed,
                                                const SolveLimits& limits, const DealOptions& options) {
  auto deal = DealLevel(set, level, seed, options);
  if (!deal) return std::nullopt;
  auto result = Solve(PuzzleFromBoard(deal->board), limits);
  if (result.verdict != Verdict::kWin) return std::nullopt;
  return result.taps;
}

bool ReplayWins(const rules::DealResult& deal, const std::vector<int32_t>& taps) {
  rules::PlayState state(deal.board, rules::Tray());
  for (int32_t t : taps) {
    // Taps left over after the game has ended make the replay fail, even if it was won.
    if (state.status != rules::PlayStatus::kPlaying) return false;
    if (!state.TapAndLand(t)) return false;
  }
  return state.status == rules::PlayStatus::kWon;
}

}  // namespace tw::levels
