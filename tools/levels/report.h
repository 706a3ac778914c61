// The balance report: per level, over seeded deals, how often the exact search and the bot win.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "level_set.h"
#include "solver.h"

namespace tw::levels {

struct LevelStats {
  int level = 0, mapId = 0, levelInMap = 0, layout = 0;
  int tiles = 0, layers = 0, kinds = 0;
  int deals = 0;
  int searchWins = 0, searchUnwinnable = 0, searchUndecided = 0;
  int botWins = 0;
  double searchSeconds = 0;     // summed over the deals
  double maxSearchSeconds = 0;  // the slowest deal
  int64_t nodes = 0;
  double SearchShare() const { return deals ? static_cast<double>(searchWins) / deals : 0; }
  double BotShare() const { return deals ? static_cast<double>(botWins) / deals : 0; }
};

// One bot game on a dealt board: true when the bot empties it with the plain tray. Called on the
// report's workers, several at once.
using BotGame = std::function<bool(const rules::DealResult& deal, uint64_t seed)>;

struct ReportOptions {
  int deals = 100;  // seeds 1 .. deals for every level
  int threads = 0;  // 0: all cores
  SolveLimits limits;
  DealOptions deal;
  BotGame bot;                        // none: the bot columns stay empty
  int firstLevel = 1, lastLevel = 0;  // 0: to the end of the table
  // Each level with deals as soon as its deals are done (the largest boards first); called from a
  // worker, one call at a time.
  std::function<void(const LevelStats&)> progress;
};

// One entry per level from firstLevel to lastLevel. Every figure but the times is the same for any
// thread count.
std::vector<LevelStats> RunReport(const LevelSet& set, const ReportOptions& options);

std::string ReportText(const std::vector<LevelStats>& stats, const ReportOptions& options, double seconds);
std::string ReportCsv(const std::vector<LevelStats>& stats);
// The chart of the curve: search and bot win shares (left, 0..1) and tiles (right). Built into the
// tool only (it draws with SDL).
std::string ReportPlot(const std::vector<LevelStats>& stats, const std::string& pngPath);

// The balance bar: every level's search share at least this.
inline constexpr double kSearchShareBar = 0.95;

}  // namespace tw::levels
