// The procedurally drawn UI shapes: white (or black) pictures with anti-aliased edges, made once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tw::sdl {

// Straight (not premultiplied) ARGB8888 pixels, row-major.
struct ShapeImage {
  std::string name;  // without the "shape/" prefix
  int width = 0, height = 0;
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  std::vector<uint32_t> pixels;
};

std::vector<ShapeImage> DrawShapes();

}  // namespace tw::sdl
