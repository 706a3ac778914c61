// The line component: a strip of a given width through points in the node's local space, with a
// texture that repeats along it and can scroll (its offset, in repeats, moves the pattern).
#pragma once
#include <string>
#include <vector>

#include "platform/math.h"

namespace tw {

struct Line {
  std::vector<Vec2> points;
  float width = 10;
  std::string sprite = "shape/rect";
  Color color = Color::White();
  float tileLength = 0;     // units per texture repeat along the line; 0 = as long as the line is wide
  float textureOffset = 0;  // in repeats; a growing offset moves the pattern back along the line
};

// One piece of the strip, within one repeat of the texture: corners start-left, end-left,
// end-right, start-right (left of the direction of travel), and the part of the texture's width
// it shows, 0..1.
struct LineQuad {
  Vec2 corners[4];
  float u0 = 0, u1 = 1;
};

// The pieces of a line, in order along it.
std::vector<LineQuad> LineQuads(const Line& line);

}  // namespace tw
