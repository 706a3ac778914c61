// Pictures the tool writes: one layout, a contact sheet of all layouts, and the report's chart.
#pragma once
#include <string>
#include <vector>

namespace tw::levels {

// A tile as placed on the board: centre in board units and layer number.
struct PlacedTile {
  int x = 0, y = 0, layer = 0;
  bool open = false;    // no tile of a higher layer covers it
  std::string picture;  // the tile skin's picture ("emoji/<hex>"); empty draws the layer colour only
};

struct LayoutPicture {
  std::string title;  // e.g. "12  96 tiles, 3 layers"
  std::vector<PlacedTile> tiles;
  int layers = 0;
};

// Each returns an error text, empty on success.
std::string RenderLayout(const LayoutPicture& layout, const std::string& pngPath);
std::string RenderSheet(const std::vector<LayoutPicture>& layouts, const std::string& pngPath);
// One row per tile skin, every picture of it on a tile face at the game's tile size.
std::string RenderSkinSheet(const std::vector<std::vector<std::string>>& skins, const std::string& pngPath);

struct ChartSeries {
  std::string label;
  std::vector<double> values;  // one per level; NaN leaves a gap
  unsigned color = 0;          // 0xRRGGBB
  bool rightAxis = false;      // drawn against the right-hand scale
  int width = 2;               // line width in pixels
  bool dots = false;           // marks at the values instead of a line
};

struct Chart {
  std::string title;
  std::string leftLabel, rightLabel, bottomLabel;
  double leftMax = 1.0, rightMax = 1.0;
  std::vector<ChartSeries> series;
  std::vector<int> separators;  // x positions (level index) of vertical guide lines, e.g. map starts
};

std::string RenderChart(const Chart& chart, const std::string& pngPath);

}  // namespace tw::levels
