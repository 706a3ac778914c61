// Shapes from signed distance functions: coverage = 0.5 - distance gives one-pixel anti-aliased edges.
#include "platform/sdl/shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tw::sdl {
namespace {

// A point in pixels with y pointing down, as in the finished picture.
struct P {
  float x, y;
};

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float Coverage(float d) { return Clamp01(0.5f - d); }
// Eases from 0 at e0 to 1 at e1 with a flat slope at both ends. The two edges must differ, or the
// division has no meaning.
float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Rounded box with corners at (x0,y0)-(x1,y1).
float RoundBox(P p, float x0, float y0, float x1, float y1, float r) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // q is measured from the centre of the nearest corner circle, with symmetry folding all four
  // corners into one. The radius must not exceed half a side.
  float qx = std::abs(p.x - cx) - ((x1 - x0) / 2 - r);
  float qy = std::abs(p.y - cy) - ((y1 - y0) / 2 - r);
  float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
  // The first term acts outside the inner box, the second inside it. For the box (1,1)-(33,33)
  // with r = 8, the edge point (33,17) gives 8 + 0 - 8 = 0 and the centre gives 0 - 8 - 8 = -16.
  return outside + std::min(std::max(qx, qy), 0.f) - r;
}

float Disc(P p, P c, float r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

float Capsule(P p, P a, P b, float r) {
  float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
  // The projection on the segment, clamped so that points beyond an end measure to that end, which
  // makes the caps round. a and b must differ, or this divides by zero.
  float h = Clamp01((px * bx + py * by) / (bx * bx + by * by));
  return std::hypot(px - bx * h, py - by * h) - r;
}

// Exact distance to a closed polygon, negative inside.
float Polygon(P p, const std::vector<P>& v) {
  // Distances stay squared in the loop, so one square root at the end is enough.
  float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
  float s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, i++) {
    float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    float wx = p.x - v[i].x, wy = p.y - v[i].y;
    float h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    float bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = ex * wy> ey * wx;
    // The edge crosses the horizontal line through p on one particular side of it. Each crossing
    // flips the sign, so an odd number leaves it negative: inside. The winding direction does not
    // matter.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Grey pixels, with the luminance in all three colour channels: luminance 1 and alpha 0.5 give
// 0x80FFFFFF.
uint32_t Pack(float luminance, float alpha) {
  auto l = static_cast<uint32_t>(std::lround(Clamp01(luminance) * 255));
  auto a = static_cast<uint32_t>(std::lround(Clamp01(alpha) * 255));
  return a << 24 | l << 16 | l << 8 | l;
}

// pixel(center of pixel) -> {luminance, alpha}
struct LA {
  float l, a;
};

ShapeImage Make(std::string name, int w, int h, int border, std::function<LA(P)> pixel) {
  ShapeImage img;
  img.name = std::move(name);
  img.width = w;
  img.height = h;
  img.borderLeft = img.borderRight = img.borderTop = img.borderBottom = border;
  // Captures everything by value, because the picture may be drawn long after the function that
  // described it has returned.
  img.draw = [w, h, pixel = std::move(pixel)] {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Samples at the pixel's centre; whole coordinates would shift each shape by half a pixel.
        LA v = pixel({x + 0.5f, y + 0.5f});
        pixels[static_cast<size_t>(y) * w + x] = Pack(v.l, v.a);
      }
    return pixels;
  };
  return img;
}

// One transparent pixel around the edge lets bilinear filtering smooth rotated straight edges too.
constexpr int kMargin = 1;

ShapeImage RoundRect(std::string name, int radius) {
  int border = radius + kMargin;
  // Leaves 16 pixels between the two borders. Radius 16 gives a border of 17 and a size of 50.
  int size = 2 * border + 16;
  float lo = kMargin, hi = static_cast<float>(size - kMargin);
  return Make(std::move(name), size, size, border, [=](P p) {
    return LA{1, Coverage(RoundBox(p, lo, lo, hi, hi, static_cast<float>(radius)))};
  });
}

ShapeImage RoundFrame() {
  const int radius = 16, stroke = 4, border = radius + kMargin, size = 2 * border + 16;
  float lo = kMargin, hi = static_cast<float>(size - kMargin);
  return Make("round_frame", size, size, border, [=](P p) {
    float outer = RoundBox(p, lo, lo, hi, hi, radius);
    // Inset by the stroke with a radius smaller by the same amount, so both outlines share their
    // corner centres and the stroke keeps its width. The maximum with -inner cuts the hole.
    float inner = RoundBox(p, lo + stroke, lo + stroke, hi - stroke, hi - stroke, radius - stroke);
    return LA{1, Coverage(std::max(outer, -inner))};
  });
}

ShapeImage Star() {
  const int size = 128;
  const float outer = 60, inner = outer * 0.48f, rounding = 2.5f;
  // A point-up star is taller above its centre than below; centre it in its box.
  P c{size / 2.f, size / 2.f + (outer - outer * std::cos(0.6283185f)) / 2};
  std::vector<P> pts;
  for (int i = 0; i < 10; ++i) {
    // The points are pulled in by the rounding, which the distance below adds back as round tips,
    // so the outer ones still end 60 from the centre.
    float r = (i % 2 == 0 ? outer : inner) - rounding;
    // Starts straight up, as y points down, and advances 36° per point.
    float a = -1.5707963f + i * 0.6283185f;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return Make("star", size, size, 0, [pts, rounding](P p) {
    return LA{1, Coverage(Polygon(p, pts) - rounding)};
  });
}

ShapeImage TileFace() {
  const int radius = 18, size = 112, border = radius + kMargin;
  const float lo = kMargin, hi = size - kMargin;
  // The face sits up and to the left of the tile body, so the body shows as a darker rim
  // at the bottom and right; a thin highlight runs along the face's top edge.
  const float fl = lo + 2, ft = lo + 2, fr = hi - 3, fb = hi - 7, fradius = radius - 2;
  const float face = 0.96f;
  return Make("tile_face", size, size, border, [=](P p) {
    float body = Coverage(RoundBox(p, lo, lo, hi, hi, radius));
    float onFace = Coverage(RoundBox(p, fl, ft, fr, fb, fradius));
    // The same face moved down by 3 pixels. Subtracting it from onFace leaves a strip along the
    // top edge.
    float belowTop = Coverage(RoundBox({p.x, p.y - 3}, fl, ft, fr, fb, fradius));
    float highlight = std::max(0.f, onFace - belowTop);
    float rim = Lerp(0.84f, 0.64f, p.y / size);
    // Where the highlight is full this reaches 0.96 + 0.04 = 1. Transparency comes from the body
    // alone, since the face lies within it.
    float l = Lerp(rim, face, onFace) + highlight * (1 - face);
    return LA{l, body};
  });
}

ShapeImage TileShadow() {
  const int size = 96, inset = 12, radius = 20;
  return Make("tile_shadow", size, size, inset + radius, [=](P p) {
    // Half opaque from 8 pixels inside the box outwards, fading to nothing 12 pixels outside it.
    // Those 12 equal the inset, so the shadow ends exactly at the picture's edge; on the box's own
    // edge alpha is about 0.32.
    float d = RoundBox(p, inset, inset, size - inset, size - inset, radius);
    return LA{0, 0.5f * (1 - SmoothStep(-8, inset, d))};
  });
}

}  // namespace

std::vector<ShapeImage> Shapes() {
  std::vector<ShapeImage> out;
  out.push_back(Make("rect", 8, 8, 0, [](P) { return LA{1, 1}; }));
  out.push_back(RoundRect("round_rect_small", 8));
  out.push_back(RoundRect("round_rect", 16));
  out.push_back(RoundRect("round_rect_large", 32));
  out.push_back(RoundFrame());
  out.push_back(Make("circle", 128, 128, 0, [](P p) { return LA{1, Coverage(Disc(p, {64, 64}, 63))}; }));
  // The larger disc without the smaller one, a band 12 pixels wide.
  out.push_back(Make("ring", 128, 128, 0, [](P p) {
    return LA{1, Coverage(std::max(Disc(p, {64, 64}, 63), -Disc(p, {64, 64}, 51)))};
  }));
  out.push_back(Make("glow", 128, 128, 0, [](P p) {
    float t = Clamp01(std::hypot(p.x - 64, p.y - 64) / 63);
    return LA{1, (1 - t) * (1 - t)};
  }));
  out.push_back(Star());
  out.push_back(TileFace());
  out.push_back(TileShadow());
  // Pixel centres run from 0.5 to 63.5, so the first row has alpha 1 and the last exactly 0.
  out.push_back(Make("gradient_v", 8, 64, 0, [](P p) { return LA{1, 1 - (p.y - 0.5f) / 63}; }));
  // Subtracting 4 grows the triangle by that much on all sides and rounds its corners.
  out.push_back(Make("triangle", 64, 64, 0, [](P p) {
    static const std::vector<P> pts{{20, 14}, {51, 32}, {20, 50}};
    return LA{1, Coverage(Polygon(p, pts) - 4)};
  }));
  // The minimum of two distances joins the shapes. Both strokes share the point (27, 46), so the
  // bend is round and has no gap.
  out.push_back(Make("check", 64, 64, 0, [](P p) {
    float d = std::min(Capsule(p, {14, 33}, {27, 46}, 4.5f), Capsule(p, {27, 46}, {50, 19}, 4.5f));
    return LA{1, Coverage(d)};
  }));
  out.push_back(Make("cross", 64, 64, 0, [](P p) {
    float d = std::min(Capsule(p, {17, 17}, {47, 47}, 4.5f), Capsule(p, {47, 17}, {17, 47}, 4.5f));
    return LA{1, Coverage(d)};
  }));
  return out;
}

}  // namespace tw::sdl
