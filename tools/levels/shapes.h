// Outline masks for the layout generator: pictures drawn in tiles and geometric figures.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tw::levels {

// The board area in 50-unit cells: 18 columns over x in [-450, 450], 20 rows over y in [-500, 500].
// A tile centred on a multiple of 50 covers exactly 2 x 2 cells.
inline constexpr int kMaskCols = 18;
inline constexpr int kMaskRows = 20;

struct Mask {
  std::array<std::array<bool, kMaskCols>, kMaskRows> cell{};  // [row][col], row 0 at the bottom
  bool At(int col, int row) const {
    return col >= 0 && col < kMaskCols && row >= 0 && row < kMaskRows && cell[row][col];
  }
  int Count() const;
  bool MirrorSymmetric() const;
};

struct Shape {
  std::string name;
  Mask mask;
};

// A picture drawn with one character per tile ('#' = tile), at most 9 wide and 10 tall, top row first.
Mask MaskFromArt(const std::vector<std::string>& rows);
// A figure given by a test on board coordinates (tested at the cell centres).
Mask MaskFromTest(const std::function<bool(double x, double y)>& inside);

// Every outline the generator draws from, in a fixed order.
const std::vector<Shape>& AllShapes();

}  // namespace tw::levels
