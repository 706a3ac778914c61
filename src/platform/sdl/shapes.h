// The procedurally drawn UI shapes: white (or black) pictures with anti-aliased edges.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw::sdl {

struct ShapeImage {
  std::string name;  // without the "shape/" prefix
  int width = 0, height = 0;
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  // Straight (not premultiplied) ARGB8888 pixels, row-major; the same pixels every time.
  std::function<std::vector<uint32_t>()> draw;
};

// Every shape, each drawn only when its pixels are asked for.
std::vector<ShapeImage> Shapes();

}  // namespace tw::sdl
