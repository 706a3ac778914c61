#include "platform/line.h"

#include <algorithm>
#include <cmath>

namespace tw {

std::vector<LineQuad> LineQuads(const Line& line) {
  std::vector<LineQuad> out;
  float tile = line.tileLength > 0 ? line.tileLength : line.width;
  if (tile <= 0 || line.width <= 0 || line.points.size() < 2) return out;
  float half = line.width / 2;
  float along = 0;  // distance from the start of the line
  for (size_t i = 1; i < line.points.size(); ++i) {
    Vec2 a = line.points[i - 1], b = line.points[i];
    Vec2 d = b - a;
    float len = d.Length();
    if (len <= 1e-4f) continue;
    Vec2 dir{d.x / len, d.y / len};
    Vec2 left{-dir.y * half, dir.x * half};
    // Texture coordinate u runs 1 per repeat; pieces break where u crosses a whole number.
    float u = along / tile + line.textureOffset;
    float uEnd = (along + len) / tile + line.textureOffset;
    // A cap on pieces keeps a huge line from flooding the batch.
    for (int guard = 0; u < uEnd - 1e-6f && guard < 4096; ++guard) {
      float k = std::floor(u + 1e-6f);
      float next = std::min(uEnd, k + 1);
      Vec2 p0 = a + dir * ((u - line.textureOffset) * tile - along);
      Vec2 p1 = a + dir * ((next - line.textureOffset) * tile - along);
      LineQuad q;
      q.corners[0] = p0 + left;
      q.corners[1] = p1 + left;
      q.corners[2] = p1 - left;
      q.corners[3] = p0 - left;
      q.u0 = std::clamp(u - k, 0.f, 1.f);
      q.u1 = std::clamp(next - k, 0.f, 1.f);
      out.push_back(q);
      u = next;
    }
    along += len;
  }
  return out;
}

}  // namespace tw
