// The report's chart: the curve of win shares and board sizes over all levels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "curve.h"
#include "picture.h"
#include "report.h"

namespace tw::levels {

// Turns the report's statistics into chart series and hands them to RenderChart, whose error text
// it returns. A first pass over the levels sums the bot shares per map; a second adds one value
// per level to each series, so all of them have equal length and line up by index.
std::string ReportPlot(const std::vector<LevelStats>& stats, const std::string& pngPath) {
  Chart c;
  c.title = "Level curve: exact-search and bot win shares over " + std::to_string(stats.size()) + " levels";
  c.leftLabel = "win share of seeded deals";
  c.rightLabel = "tiles on the board";
  c.bottomLabel = "level (grid lines: map starts, numbered by map)";
  c.leftMax = 1.0;
  c.rightMax = 300;
  for (auto& s : stats) c.rightMax = std::max<double>(c.rightMax, s.tiles);
  // Rounds the right axis up to a multiple of 50: 312 tiles give 350, while 300 stays 300.
  c.rightMax = std::ceil(c.rightMax / 50) * 50;
  ChartSeries tiles{"tiles", {}, 0xb8b8b8, true, 1};
  ChartSeries search{"exact search wins", {}, 0x1f77b4, false, 2};
  ChartSeries bot{"bot wins", {}, 0xf0a8a8, false, 1};
  ChartSeries botMean{"bot wins, map mean", {}, 0xa01010, false, 4};
  // Width 0 with dots set: the breathers are single marks, and NaN at all other levels keeps those
  // blank.
  ChartSeries breathers{"bot wins on breathers", {}, 0x2a9d3a, false, 0, true};
  ChartSeries bar{"95% bar", {}, 0x606060, false, 1};
  std::map<int, std::pair<double, int>> perMap;
  for (auto& s : stats)
    if (s.botWins >= 0) perMap[s.mapId].first += s.BotShare(), perMap[s.mapId].second++;
  int lastMap = 0;
  for (size_t i = 0; i < stats.size(); ++i) {
    auto& s = stats[i];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tiles.values.push_back(s.tiles);
    search.values.push_back(s.SearchShare());
    bot.values.push_back(s.botWins < 0 ? nan : s.BotShare());
    auto m = perMap.find(s.mapId);
    // Every level of a map repeats the map's mean, which gives a flat step per map.
    botMean.values.push_back(m == perMap.end() ? nan : m->second.first / m->second.second);
    breathers.values.push_back(s.botWins >= 0 && PlanLevel(s.mapId, s.levelInMap).breather ? s.BotShare()
                                                                                           : nan);
    bar.values.push_back(kSearchShareBar);
    // Marks the index in `stats`, not the level number, since the series are indexed the same way.
    if (s.mapId != lastMap) c.separators.push_back(static_cast<int>(i)), lastMap = s.mapId;
  }
  c.series = {tiles, bar, bot, botMean, breathers, search};
  return RenderChart(c, pngPath);
}

}  // namespace tw::levels
