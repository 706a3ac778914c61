// The balance report: per level, over seeded deals, how often the exact search and the bot win.
#include "report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include "curve.h"


namespace tw::levels {

namespace {
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
}  // namespace

// Works through the levels one at a time: makes all deals on the calling thread, searches them on
// worker threads while the bot plays here, then joins and adds up. Rows come out in level order.
std::vector<LevelStats> RunReport(const LevelSet& set, const ReportOptions& options) {
  std::vector<LevelStats> out;
  // A lastLevel of 0 or less means the whole table, and a larger one is cut to the table's size.
  const int last = options.lastLevel > 0 ? std::min<int>(options.lastLevel, set.table.size())
                                         : static_cast<int>(set.table.size());
  // hardware_concurrency may return 0 when the count is unknown; the next line then still leaves
  // one worker.
  int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(1, threads);
  for (int level = std::max(1, options.firstLevel); level <= last; ++level) {
    // Levels count from 1, table rows from 0.
    const LevelRow& row = set.table[level - 1];
    LevelStats st;
    st.level = level;
    st.mapId = row.MapID;
    st.levelInMap = row.LevelID;
    st.layout = row.Map;
    // Deals come from the one game-wide random stream and the board's cover code, which belong to
    // one thread: deal here, search on the workers (the search reads only its own puzzle).
    std::vector<rules::DealResult> deals;
    std::vector<Puzzle> puzzles;
    for (int d = 1; d <= options.deals; ++d) {
      auto deal = DealLevel(set, level, static_cast<uint64_t>(d), options.deal);
      // The first failed deal ends dealing for this level. Earlier deals still count, so st.deals
      // can be lower than options.deals.
      if (!deal) break;
      // The puzzle has to be built before the deal is moved away on the next line.
      puzzles.push_back(PuzzleFromBoard(deal->board));
      deals.push_back(std::move(*deal));
    }
    // A level without deals keeps its row in the report, but progress is not called for it.
    if (deals.empty()) {
      out.push_back(st);
      continue;
    }
    if (auto layout = PreparedLayoutOf(set, level)) {
      st.tiles = rules::TileCount(*layout);
      st.layers = static_cast<int>(layout->l.size());
    }
    st.kinds = deals[0].kindCount;
    st.deals = static_cast<int>(deals.size());

    // Both vectors get their full size before the workers start. Each worker writes only the slots
    // whose index it drew, so no lock is needed and nothing reallocates under them.
    std::vector<SolveResult> results(deals.size());
    std::vector<double> seconds(deals.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
      // fetch_add hands out each index once, so a free worker simply takes the next puzzle. With 3
      // puzzles and 2 workers, indices 0 to 2 are searched, and the draws of 3 and 4 end the
      // loops.
      for (size_t i; (i = next.fetch_add(1)) < puzzles.size();) {
        auto t0 = Clock::now();
        results[i] = Solve(puzzles[i], options.limits);
        seconds[i] = Since(t0);
      }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::min<int>(threads, puzzles.size()); ++t) pool.emplace_back(work);
    // The bot gets the deal's seed as its second argument: seeds start at 1 and dealing stops at
    // the first failure, so deals[i] came from seed i + 1.
    if (options.bot)
      for (size_t i = 0; i < deals.size(); ++i) st.botWins += options.bot(deals[i], i + 1) ? 1 : 0;
    // Results may be read only after the join, which also ends all use of the local vectors by the
    // workers.
    for (auto& t : pool) t.join();

    for (size_t i = 0; i < results.size(); ++i) {
      switch (results[i].verdict) {
        case Verdict::kWin: ++st.searchWins; break;
        case Verdict::kUnwinnable: ++st.searchUnwinnable; break;
        case Verdict::kUndecided: ++st.searchUndecided; break;
      }
      st.nodes += results[i].nodes;
      // Adds up time per search, so with several workers the sum can exceed the time that really
      // passed.
      st.searchSeconds += seconds[i];
      st.maxSearchSeconds = std::max(st.maxSearchSeconds, seconds[i]);
    }
    // -1 marks that no bot ran, as opposed to a bot that won nothing; both output functions test
    // for a negative value.
    if (!options.bot) st.botWins = -1;
    if (options.progress) options.progress(st);
    out.push_back(st);
  }
  return out;
}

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
  o << "search = exact search (budget " << options.limits.maxNodes << " positions per deal); bot = the test bot.\n";
  std::snprintf(line, sizeof line,
                "Overall: search wins %d of %d deals (%.2f%%), %d undecided; %d levels below the %.0f%% bar.\n",
                totalWins, totalDeals, totalDeals ? 100.0 * totalWins / totalDeals : 0.0, totalUndecided, below,
                100 * kSearchShareBar);
  o << line;
  std::snprintf(line, sizeof line, "Search time: %.3f s summed, mean %.2f ms per deal, slowest deal %.1f ms; report %.1f s on %d threads.\n",
                searchSum, totalDeals ? 1000 * searchSum / totalDeals : 0.0, 1000 * searchMax, seconds,
                options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency()));
  o << line;
  // The bot's side of the curve: falling with the maps, never zero on a breather.
  std::map<int, std::pair<double, int>> perMap;
  // Starts above the highest possible share of 1, so the first breather replaces it.
  double lowestBreather = 2;
  int lowestBreatherLevel = 0, breathers = 0;
  for (auto& s : stats) {
    if (s.botWins < 0 || !s.deals) continue;
    // Sums shares and counts levels, so each level weighs the same in its map's mean: shares of
    // 0.2 and 0.6 print as 40%.
    perMap[s.mapId].first += s.BotShare();
    perMap[s.mapId].second++;
    // From here on only breathers count, and only those with deals and a bot result, because of
    // the skip above.
    if (!PlanLevel(s.mapId, s.levelInMap).breather) continue;
    ++breathers;
    if (s.botWins == 0) ++breathersWithoutBot;
    if (s.BotShare() < lowestBreather) lowestBreather = s.BotShare(), lowestBreatherLevel = s.level;
  }
  if (!perMap.empty()) {
    o << "Bot win share, mean per map:";
    for (auto& [map, sum] : perMap) {
      std::snprintf(line, sizeof line, " %d:%.0f%%", map, 100 * sum.first / sum.second);
      o << line;
    }
    o << "\n";
    if (breathers) {
      std::snprintf(line, sizeof line,
                    "Breathers (b): %d, lowest bot share %.0f%% (level %d), %d without a bot win.\n", breathers,
                    100 * lowestBreather, lowestBreatherLevel, breathersWithoutBot);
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
    // The letter b after the level number marks a breather. The field widths match the heading
    // line, so change both together.
    std::snprintf(line, sizeof line, "%5d%c %2d-%-3d  %6d  %5d %6d %5d | %5.1f%% %5d %5d | %s | %7.2f%s\n", s.level,
                  PlanLevel(s.mapId, s.levelInMap).breather ? 'b' : ' ', s.mapId, s.levelInMap, s.layout, s.tiles, s.layers, s.kinds, 100 * s.SearchShare(),
                  s.searchUnwinnable, s.searchUndecided, bot, s.deals ? 1000 * s.searchSeconds / s.deals : 0.0,
                  s.SearchShare() < kSearchShareBar ? "  BELOW BAR" : "");
    o << line;
  }
  return o.str();
}

// Writes one row per level with shares as fractions, where the text report prints percentages.
// When no bot ran, bot_wins is -1 and bot_share stays empty. A level without deals gets 0 for
// ms_per_deal instead of a division by zero.
std::string ReportCsv(const std::vector<LevelStats>& stats) {
  std::ostringstream o;
  o << "level,map,level_in_map,layout,tiles,layers,kinds,deals,search_wins,search_unwinnable,search_undecided,"
       "search_share,bot_wins,bot_share,ms_per_deal,max_ms\n";
  char line[256];
  for (auto& s : stats) {
    std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.4f,%d,%s,%.3f,%.3f\n", s.level, s.mapId,
                  s.levelInMap, s.layout, s.tiles, s.layers, s.kinds, s.deals, s.searchWins, s.searchUnwinnable,
                  s.searchUndecided, s.SearchShare(), s.botWins,
                  s.botWins < 0 ? "" : std::to_string(s.BotShare()).c_str(),
                  s.deals ? 1000 * s.searchSeconds / s.deals : 0.0, 1000 * s.maxSearchSeconds);
    o << line;
  }
  return o.str();
}

}  // namespace tw::levels
