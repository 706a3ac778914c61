// The balance report: per level, over seeded deals, how often the exact search and the bot win.
#include "report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>

#include "curve.h"

namespace tw::levels {

namespace {
using Clock = std::chrono::steady_clock;
// Measures how winnable the levels are and formats the result. RunReport prepares each level once,
// plays it with seeds 1 upward through the exact search and the optional bot, and sums the
// outcomes into one LevelStats per level; ReportText and ReportCsv then turn that vector into text
// without playing anything. The workers share preallocated vectors in which every deal has its own
// slot, so only the per-level countdown and the progress call need synchronising. All levels have
// to be prepared before the first deal is played, because the playing order depends on the board
// sizes.
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
}  // namespace

// Works in three phases inside one parallel region: prepare, sort by size, play. A range that ends
// up empty gives an empty vector.
std::vector<LevelStats> RunReport(const LevelSet& set, const ReportOptions& options) {
  const int first = std::max(1, options.firstLevel);
  const int last = options.lastLevel > 0 ? std::min<int>(options.lastLevel, set.table.size())
                                         : static_cast<int>(set.table.size());
  if (last < first) return {};
  // hardware_concurrency may return 0 when the core count is unknown, hence the floor of one
  // worker on the next line.
  int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(1, threads);
  DealOptions dealOptions = options.deal;
  // The skin is read here, once: the theme manager is the game's, not the workers'.
  if (dealOptions.pictureCount <= 0) dealOptions.pictureCount = GameSkinPictureCount();

  const auto levels = static_cast<size_t>(last - first + 1);
  // A negative count would wrap to a huge size_t in the allocation below, so it is taken as zero.
  const auto deals = static_cast<size_t>(std::max(options.deals, 0));
  struct Outcome {
    Verdict verdict = Verdict::kUndecided;
    int64_t nodes = 0;
    double seconds = 0;
    bool bot = false;
    int kinds = 0;
  };
  std::vector<std::optional<LevelDeal>> prepared(levels);
  // Flat table: deal d of level index l sits at l * deals + d. With 100 deals, seed 51 of the
  // third level is entry 2 * 100 + 50 = 250.
  std::vector<Outcome> outcomes(levels * deals);
  std::vector<LevelStats> out(levels);
  std::vector<size_t> bySize(levels);  // the order the levels are dealt in: largest boards first

  // A level is summed by the worker that finishes its last deal, and reported at once.
  std::vector<std::atomic<size_t>> left(levels);
  std::mutex progressMutex;
  // Runs once per level, after the last of its outcomes is written, so it can read them without a
  // lock.
  auto summarize = [&](size_t l) {
    const int level = first + static_cast<int>(l);
    const LevelRow& row = set.table[static_cast<size_t>(level - 1)];
    LevelStats& st = out[l];
    st.level = level;
    st.mapId = row.MapID;
    st.levelInMap = row.LevelID;
    st.layout = row.Map;
    // Such a level keeps its identity and zero figures, and progress is not called for it.
    if (!prepared[l] || deals == 0) return;
    st.tiles = static_cast<int>(prepared[l]->places.size());
    st.layers = prepared[l]->layers;
    st.deals = static_cast<int>(deals);
    // The kind count is the one of the first deal, seed 1.
    st.kinds = outcomes[l * deals].kinds;
    for (size_t d = 0; d < deals; ++d) {
      const Outcome& o = outcomes[l * deals + d];
      switch (o.verdict) {
        case Verdict::kWin:
          ++st.searchWins;
          break;
        case Verdict::kUnwinnable:
          ++st.searchUnwinnable;
          break;
        case Verdict::kUndecided:
          ++st.searchUndecided;
          break;
      }
      st.nodes += o.nodes;
      st.searchSeconds += o.seconds;
      st.maxSearchSeconds = std::max(st.maxSearchSeconds, o.seconds);
      st.botWins += o.bot ? 1 : 0;
    }
    // -1 marks that no bot played, as distinct from 0, a bot that never won.
    if (!options.bot) st.botWins = -1;
    if (options.progress) {
      std::lock_guard lock(progressMutex);
      options.progress(st);
    }
  };

  // One team of workers for the whole run. Each deal draws from its own stream, so the dealing, the
  // bot and the search of any deal run on any worker, and the figures do not depend on the count.
  // The big boards go first, so that no long search is left running alone at the end.
  const auto tasks = static_cast<std::ptrdiff_t>(levels * deals);
#pragma omp parallel num_threads(threads)
  {
#pragma omp for schedule(dynamic)
    for (std::ptrdiff_t l = 0; l < static_cast<std::ptrdiff_t>(levels); ++l) {
      auto& p = prepared[static_cast<size_t>(l)];
      p = PrepareDeal(set, first + static_cast<int>(l), dealOptions);
      // The countdown has to be set before any deal of the level is played; the implicit barrier
      // at the end of this loop ensures that.
      left[static_cast<size_t>(l)] = p ? deals : 0;
      if (!p || deals == 0) summarize(static_cast<size_t>(l));
    }
#pragma omp single
    {
      // One thread sorts while the others wait at the end of the single block, so the next loop
      // sees the finished order.
      std::iota(bySize.begin(), bySize.end(), size_t{0});
      auto tiles = [&](size_t l) { return prepared[l] ? prepared[l]->places.size() : 0; };
      // Boards of equal size keep their table order, and levels that could not be prepared count
      // as 0 tiles and go last.
      std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return tiles(a) > tiles(b); });
    }
#pragma omp for schedule(dynamic)
    for (std::ptrdiff_t i = 0; i < tasks; ++i) {
      // With 100 deals, task 250 is deal 50 (seed 51) of the third-largest board. With zero deals
      // there are no tasks, so the division is never reached.
      const size_t l = bySize[static_cast<size_t>(i) / deals], d = static_cast<size_t>(i) % deals;
      if (!prepared[l]) continue;
      const uint64_t seed = d + 1;
      const rules::DealResult deal = DealWithSeed(*prepared[l], seed);
      Outcome& o = outcomes[l * deals + d];
      o.kinds = deal.kindCount;
      const Puzzle puzzle = PuzzleFromBoard(deal.board);
      // The clock covers the search alone, not the dealing, the puzzle conversion or the bot.
      const auto t0 = Clock::now();
      const SolveResult result = Solve(puzzle, options.limits);
      o.seconds = Since(t0);
      o.verdict = result.verdict;
      o.nodes = result.nodes;
      // Calling an empty std::function throws, so it is tested first.
      o.bot = options.bot && options.bot(deal, seed);
      // The atomic decrement reaches zero for exactly one worker, and its ordering makes the
      // outcomes written by the others visible to that worker before it sums them.
      if (--left[l] == 0) summarize(l);
    }
  }
  return out;
}

// Builds the text in one pass for the totals, one for the bot's curve and one for the table.
// `seconds` is the run time measured by the caller; the search time is summed over workers and can
// exceed it.
std::string ReportText(const std::vector<LevelStats>& stats, const ReportOptions& options, double seconds) {
  std::ostringstream o;
  char line[256];
  int below = 0, breathersWithoutBot = 0;
  int totalDeals = 0, totalWins = 0, totalUndecided = 0;
  double searchSum = 0, searchMax = 0;
  for (auto& s : stats) {
    if (s.SearchShare() < kSearchShareBar) ++below;
    totalDeals += s.deals;
    totalWins += s.searchWins;
    totalUndecided += s.searchUndecided;
    searchSum += s.searchSeconds;
    searchMax = std::max(searchMax, s.maxSearchSeconds);
  }
  o << "Level balance report: " << stats.size() << " levels, " << options.deals
    << " seeded deals each (seeds 1.." << options.deals << "), tray of 7, no props.\n";
  o << "search = exact search (budget " << options.limits.maxNodes
    << " positions per deal); bot = the test bot.\n";
  std::snprintf(
      line, sizeof line,
      "Overall: search wins %d of %d deals (%.2f%%), %d undecided; %d levels below the %.0f%% bar.\n",
      totalWins, totalDeals, totalDeals ? 100.0 * totalWins / totalDeals : 0.0, totalUndecided, below,
      100 * kSearchShareBar);
  o << line;
  std::snprintf(
      line, sizeof line,
      "Search time: %.3f s summed, mean %.2f ms per deal, slowest deal %.1f ms; report %.1f s on %d "
      "threads.\n",
      searchSum, totalDeals ? 1000 * searchSum / totalDeals : 0.0, 1000 * searchMax, seconds,
      options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency()));
  o << line;
  // The bot's side of the curve: falling with the maps, never zero on a breather.
  std::map<int, std::pair<double, int>> perMap;
  // Starts above any possible share, so the first breather always replaces it.
  double lowestBreather = 2;
  int lowestBreatherLevel = 0, breathers = 0;
  for (auto& s : stats) {
    if (s.botWins < 0 || !s.deals) continue;
    // Each level adds its share once, so levels weigh the same: shares of 0.40 and 0.60 print as
    // 50% for the map.
    perMap[s.mapId].first += s.BotShare();
    perMap[s.mapId].second++;
    if (!PlanLevel(s.mapId, s.levelInMap).breather) continue;
    ++breathers;
    if (s.botWins == 0) ++breathersWithoutBot;
    if (s.BotShare() < lowestBreather) lowestBreather = s.BotShare(), lowestBreatherLevel = s.level;
  }
  // Stays empty when no bot played, and the whole bot paragraph is then left out.
  if (!perMap.empty()) {
    o << "Bot win share, mean per map:";
    for (auto& [map, sum] : perMap) {
      std::snprintf(line, sizeof line, " %d:%.0f%%", map, 100 * sum.first / sum.second);
      o << line;
    }
    o << "\n";
    if (breathers) {
      std::snprintf(line, sizeof line,
                    "Breathers (b): %d, lowest bot share %.0f%% (level %d), %d without a bot win.\n",
                    breathers, 100 * lowestBreather, lowestBreatherLevel, breathersWithoutBot);
      o << line;
    }
  }
  o << "\n";
  o << "level  map-lv  layout  tiles layers kinds | search  unwin undec | bot    | ms/deal\n";
  for (auto& s : stats) {
    char bot[16];
    if (s.botWins < 0)
      std::snprintf(bot, sizeof bot, "   -  ");
    else
      std::snprintf(bot, sizeof bot, "%5.1f%%", 100 * s.BotShare());
    std::snprintf(line, sizeof line, "%5d%c %2d-%-3d  %6d  %5d %6d %5d | %5.1f%% %5d %5d | %s | %7.2f%s\n",
                  s.level, PlanLevel(s.mapId, s.levelInMap).breather ? 'b' : ' ', s.mapId, s.levelInMap,
                  s.layout, s.tiles, s.layers, s.kinds, 100 * s.SearchShare(), s.searchUnwinnable,
                  s.searchUndecided, bot, s.deals ? 1000 * s.searchSeconds / s.deals : 0.0,
                  s.SearchShare() < kSearchShareBar ? "  BELOW BAR" : "");
    o << line;
  }
  return o.str();
}

// Carries raw figures for other programs: shares are fractions from 0 to 1, not percentages, and
// times are in milliseconds.
std::string ReportCsv(const std::vector<LevelStats>& stats) {
  std::ostringstream o;
  o << "level,map,level_in_map,layout,tiles,layers,kinds,deals,search_wins,search_unwinnable,search_"
       "undecided,"
       "search_share,bot_wins,bot_share,ms_per_deal,max_ms\n";
  char line[256];
  for (auto& s : stats) {
    // Without a bot, bot_wins is -1 and bot_share an empty field. The string from to_string lives
    // until the end of this full expression, so its c_str() stays valid during the call.
    std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.4f,%d,%s,%.3f,%.3f\n", s.level,
                  s.mapId, s.levelInMap, s.layout, s.tiles, s.layers, s.kinds, s.deals, s.searchWins,
                  s.searchUnwinnable, s.searchUndecided, s.SearchShare(), s.botWins,
                  s.botWins < 0 ? "" : std::to_string(s.BotShare()).c_str(),
                  s.deals ? 1000 * s.searchSeconds / s.deals : 0.0, 1000 * s.maxSearchSeconds);
    o << line;
  }
  return o.str();
}

}  // namespace tw::levels
