// The report's chart: the curve of win shares and board sizes over all levels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "picture.h"
#include "report.h"

namespace tw::levels {

std::string ReportPlot(const std::vector<LevelStats>& stats, const std::string& pngPath) {
  Chart c;
  c.title = "Level curve: exact-search and bot win shares over " + std::to_string(stats.size()) +
            " levels (numbers = map starts)";
  c.leftLabel = "win share of seeded deals";
  c.rightLabel = "tiles on the board";
  c.bottomLabel = "level";
  c.leftMax = 1.0;
  c.rightMax = 300;
  for (auto& s : stats) c.rightMax = std::max<double>(c.rightMax, s.tiles);
  c.rightMax = std::ceil(c.rightMax / 50) * 50;
  ChartSeries tiles{"tiles", {}, 0xb0b0b0, true};
  ChartSeries search{"exact search wins", {}, 0x1f77b4, false};
  ChartSeries bot{"bot wins", {}, 0xd62728, false};
  ChartSeries bar{"95% bar", {}, 0x2ca02c, false};
  int lastMap = 0;
  for (size_t i = 0; i < stats.size(); ++i) {
    auto& s = stats[i];
    tiles.values.push_back(s.tiles);
    search.values.push_back(s.SearchShare());
    bot.values.push_back(s.botWins < 0 ? std::numeric_limits<double>::quiet_NaN() : s.BotShare());
    bar.values.push_back(kSearchShareBar);
    if (s.mapId != lastMap) c.separators.push_back(static_cast<int>(i)), lastMap = s.mapId;
  }
  c.series = {tiles, bar, bot, search};
  return RenderChart(c, pngPath);
}

}  // namespace tw::levels
