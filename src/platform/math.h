// Small value types shared by the scene and the back ends.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Component by component, as for a scale per axis; this is not the dot product.
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr bool operator==(const Vec2&) const = default;
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  float Length() const { return std::sqrt(x * x + y * y); }
};

// t is not clamped: 0 gives a, 1 gives b, and 1.5 goes half the distance beyond b.
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // 0xRRGGBB or 0xRRGGBBAA via Hex("#RRGGBB[AA]").
  static Color Rgb(uint32_t rgb, float alpha = 1.f) {
    // Only the low 24 bits are read and alpha comes from its own argument: 0xFF8000 gives r 1, g
    // 128/255, b 0.
    return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, alpha};
  }
};

// HTML colour notation: "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (any case, surrounding spaces
// ignored); nullopt for anything else.
inline std::optional<Color> ParseHtmlColor(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.size() < 2 || s[0] != '#') return std::nullopt;
  s.remove_prefix(1);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Alpha stays 1 when the text has only three or six digits.
  float v[4] = {1, 1, 1, 1};
  size_t n = s.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  size_t digits = (n == 3 || n == 4) ? 1 : 2;
  for (size_t i = 0; i < n / digits; ++i) {
    // A short form doubles its digit, so the 8 in "#F80" becomes 0x88, that is 136/255.
    int hi = nibble(s[i * digits]), lo = digits == 2 ? nibble(s[i * digits + 1]) : hi;
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return Color{v[0], v[1], v[2], v[3]};
}

inline Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// 2D affine transform: [a c tx; b d ty].
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Leaves out the translation: for offsets and directions, which turn and scale but have no
  // position.
  Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // Order matters: Translate({10, 0}) * Scale({2, 2}) takes (1, 0) to (12, 0), since the scale
  // acts first; the other way round it lands on (22, 0).
  Affine operator*(const Affine& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Affine Inverse() const {
    float det = a * d - b * c;
    // A transform flattened by a zero scale has no inverse; the identity is returned instead of
    // dividing by zero.
    if (det == 0) return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone after the linear part, so it passes through the inverted matrix
    // too: scale 2 with tx 10 inverts to scale 0.5 with tx -5.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  // Positive angles turn +x towards +y: 90 degrees takes (1, 0) to (0, 1), within float rounding.
  static Affine RotateDegrees(float deg) {
    float r = deg * 3.14159265358979f / 180.f;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
};

}  // namespace tw
