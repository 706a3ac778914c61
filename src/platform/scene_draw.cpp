// Scene drawing: pictures (simple, nine-slice, filled), texts, clipping and batching by texture.
#include "platform/scene_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tw {
namespace {

// Edges are in screen pixels with y growing downward, so y0 is the top edge; DrawNode flips world
// y through screenH when it fills one in. With `on` false the numbers are ignored and nothing is
// cut.
struct ClipRect {
  bool on = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen pixels
};

// Gathers triangles in call order and hands them over as one draw call while the texture stays the
// same. Order is never rearranged, so later shapes cover earlier ones. It keeps references to the
// backend and the stats, so both must outlive it.
class Batcher {
 public:
  Batcher(RenderBackend& r, float screenH, DrawStats& stats) : r_(r), screenH_(screenH), stats_(stats) {}
  ~Batcher() { Flush(); }

  // A quad given by its local rectangle corners and uv box, through matrix m.
  void Quad(int texture, const Affine& m, Vec2 mn, Vec2 mx, float u0, float v0, float u1, float v1, Color c,
            const ClipRect& clip) {
    // Corners run top-left, top-right, bottom-right, bottom-left in y-up local space; the uv table
    // follows the same order, with v0 at the top. The collapse test and the triangle indices
    // further down rely on this order.
    Vec2 p[4] = {m.Apply({mn.x, mx.y}), m.Apply({mx.x, mx.y}), m.Apply({mx.x, mn.y}), m.Apply({mn.x, mn.y})};
    float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // From y-up world space to y-down screen space: with a screen 1280 high, y = 1200 becomes 80.
    for (auto& q : p) q.y = screenH_ - q.y;
    // A mirrored quad (negative scale) still counts as axis-aligned, which is why the bounds are
    // taken with min and max rather than from fixed corners.
    bool axisAligned = std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f;
    if (clip.on) {
      float bx0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x}),
            bx1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
      float by0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y}),
            by1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
      // The bounding box decides, so this works for rotated quads too; one that merely touches the
      // clip edge is dropped.
      if (bx1 <= clip.x0 || bx0 >= clip.x1 || by1 <= clip.y0 || by0 >= clip.y1) return;
      if (axisAligned && (bx0 < clip.x0 || bx1 > clip.x1 || by0 < clip.y0 || by1 > clip.y1)) {
        // Cut the quad and its uvs to the clip rectangle.
        float w = bx1 - bx0, h = by1 - by0;
        if (w <= 0 || h <= 0) return;
        for (int i = 0; i < 4; ++i) {
          float nx = std::clamp(p[i].x, clip.x0, clip.x1), ny = std::clamp(p[i].y, clip.y0, clip.y1);
          // uv varies linearly with screen position along each axis of an axis-aligned quad
          float fx = (nx - p[i].x), fy = (ny - p[i].y);
          float du_dx = 0, dv_dx = 0, du_dy = 0, dv_dy = 0;
          // find the neighbours along x and y
          int jx = -1, jy = -1;
          for (int j = 0; j < 4; ++j) {
            if (j == i) continue;
            if (std::fabs(p[j].y - p[i].y) < 1e-3f && std::fabs(p[j].x - p[i].x) > 1e-3f) jx = j;
            if (std::fabs(p[j].x - p[i].x) < 1e-3f && std::fabs(p[j].y - p[i].y) > 1e-3f) jy = j;
          }
          if (jx >= 0) {
            du_dx = (uv[jx][0] - uv[i][0]) / (p[jx].x - p[i].x);
            dv_dx = (uv[jx][1] - uv[i][1]) / (p[jx].x - p[i].x);
          }
          if (jy >= 0) {
            du_dy = (uv[jy][0] - uv[i][0]) / (p[jy].y - p[i].y);
            dv_dy = (uv[jy][1] - uv[i][1]) / (p[jy].y - p[i].y);
          }
          uv[i][0] += du_dx * fx + du_dy * fy;
          uv[i][1] += dv_dx * fx + dv_dy * fy;
          p[i] = {nx, ny};
        }
      }
    }
    if (axisAligned) {
      // Whole pixels: neighbouring slices of a nine-slice then share their edges exactly, with no
      // seam of double-blended or missing pixels between them.
      for (auto& q : p) q = {std::round(q.x), std::round(q.y)};
      // Rounding can collapse a thin quad: x from 10.1 to 10.4 becomes 10 to 10. It is dropped
      // here, before it can force a flush or count as a quad.
      if (p[0].x == p[1].x || p[0].y == p[3].y) return;
    }
    // The flush must come before texture_ changes, because Flush draws the gathered triangles with
    // the texture stored there.
    if (texture != texture_) Flush();
    texture_ = texture;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps out-of-range
    // colours from wrapping around in the byte.
    auto to8 = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    uint8_t r = to8(c.r), g = to8(c.g), b = to8(c.b), a = to8(c.a);
    // Indices count from the start of the current batch, so this has to be read after a possible
    // flush has emptied verts_.
    int base = static_cast<int>(verts_.size());
    for (int i = 0; i < 4; ++i) verts_.push_back({p[i].x, p[i].y, uv[i][0], uv[i][1], r, g, b, a});
    for (int i : {0, 1, 2, 0, 2, 3}) idx_.push_back(base + i);
    ++stats_.quads;
  }

  // A triangle fan around `center` (local) through matrix m; points carry their own uvs.
  void Fan(int texture, const Affine& m, const std::vector<std::array<float, 4>>& pts, Color c) {
    // The first point is the hub shared by all the triangles, so anything under three points has
    // no area.
    if (pts.size() < 3) return;
    if (texture != texture_) Flush();
    texture_ = texture;
    auto to8 = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    int base = static_cast<int>(verts_.size());
    for (auto& q : pts) {
      Vec2 w = m.Apply({q[0], q[1]});
      verts_.push_back({w.x, screenH_ - w.y, q[2], q[3], to8(c.r), to8(c.g), to8(c.b), to8(c.a)});
    }
    // n points give n - 2 triangles, and the ring is not closed: a caller wanting a full turn must
    // repeat the first rim point at the end. Four corners of a quad give 0-1-2 and 0-2-3.
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
      idx_.push_back(base);
      idx_.push_back(base + static_cast<int>(i));
      idx_.push_back(base + static_cast<int>(i) + 1);
    }
  }

  void Flush() {
    // Makes extra flushes harmless: the first texture change and the destructor after an explicit
    // flush add no empty batch to the stats.
    if (idx_.empty()) return;
    r_.DrawTriangles(texture_, verts_.data(), static_cast<int>(verts_.size()), idx_.data(),
                     static_cast<int>(idx_.size()));
    ++stats_.batches;
    verts_.clear();
    idx_.clear();
  }

 private:
  RenderBackend& r_;
  float screenH_;
  DrawStats& stats_;
  // Differs from the -1 that pictures without a sprite frame pass as their texture.
  int texture_ = -2;
  std::vector<RenderVertex> verts_;
  std::vector<int> idx_;
};

void DrawPicture(Batcher& out, RenderBackend& r, const Node& n, const Affine& m, float alpha, bool dark,
                 const ClipRect& clip) {
  const Picture& pic = *n.picture;
  const SpriteFrame* sf = r.GetSprite(pic.sprite);
  // A sprite that is not found is still drawn, as a plain quad with texture -1 and uvs from 0 to
  // 1; the nine-slice and aspect branches are skipped for it.
  int tex = sf ? sf->texture : -1;
  float u0 = sf ? sf->u0 : 0, v0 = sf ? sf->v0 : 0, u1 = sf ? sf->u1 : 1, v1 = sf ? sf->v1 : 1;
  Color c = pic.color;
  c.a *= alpha;
  // The pressed look darkens the colour and leaves alpha alone, so a translucent picture stays
  // just as translucent.
  if (dark) c = {c.r * 0.82f, c.g * 0.82f, c.b * 0.82f, c.a};
  if (c.a <= 0.002f) return;
  Vec2 mn = n.RectMin(), sz = n.RectSize();
  if (pic.preserveAspect && sf && sf->width > 0 && sf->height > 0) {
    float aspect = static_cast<float>(sf->width) / static_cast<float>(sf->height);
    // The side that would overflow limits the size. A 200x100 sprite in a 100x100 box has aspect
    // 2, so it becomes 100x50 and the lower edge moves up by 25.
    Vec2 fit = sz.x / sz.y > aspect ? Vec2{sz.y * aspect, sz.y} : Vec2{sz.x, sz.x / aspect};
    mn = mn + (sz - fit) * 0.5f;
    sz = fit;
  }
  Vec2 mx = mn + sz;
  if (pic.type == PictureType::Sliced && sf &&
      (sf->borderLeft || sf->borderRight || sf->borderTop || sf->borderBottom)) {
    float bl = sf->borderLeft * pic.borderScale, br = sf->borderRight * pic.borderScale;
    float bt = sf->borderTop * pic.borderScale, bb = sf->borderBottom * pic.borderScale;
    // Borders too big for the box are shrunk: 40 + 40 in a width of 60 gives kx = 0.75, so 30
    // each. The smaller factor serves both axes, which keeps the corners in proportion.
    float kx = (bl + br) > sz.x ? sz.x / (bl + br) : 1.f, ky = (bt + bb) > sz.y ? sz.y / (bt + bb) : 1.f;
    float k = std::min(kx, ky);
    bl *= k, br *= k, bt *= k, bb *= k;
    float xs[4] = {mn.x, mn.x + bl, mx.x - br, mx.x};
    float ys[4] = {mx.y, mx.y - bt, mn.y + bb, mn.y};  // top to bottom
    // The uv borders use the sprite's own pixels, without borderScale or k, so a scaled border
    // shows the whole corner art at another size instead of cropping it.
    float du = (u1 - u0) / static_cast<float>(sf->width), dv = (v1 - v0) / static_cast<float>(sf->height);
    float us[4] = {u0, u0 + sf->borderLeft * du, u1 - sf->borderRight * du, u1};
    float vs[4] = {v0, v0 + sf->borderTop * dv, v1 - sf->borderBottom * dv, v1};
    for (int yi = 0; yi < 3; ++yi)
      for (int xi = 0; xi < 3; ++xi) {
        // Skips slices with no extent, such as the middle column when the borders fill the width.
        // ys runs from top to bottom, hence the reversed subtraction.
        if (xs[xi + 1] - xs[xi] <= 0.01f || ys[yi] - ys[yi + 1] <= 0.01f) continue;
        out.Quad(tex, m, {xs[xi], ys[yi + 1]}, {xs[xi + 1], ys[yi]}, us[xi], vs[yi], us[xi + 1], vs[yi + 1],
                 c, clip);
      }
    return;
  }
  if (pic.type == PictureType::Filled) {
    float f = std::clamp(pic.fillAmount, 0.f, 1.f);
    if (f <= 0) return;
    if (pic.fillMethod == FillMethod::Horizontal) {
      if (pic.fillOrigin == 0) {
        // Rectangle and uv are cut by the same share, so the sprite is uncovered rather than
        // squeezed: a width of 200 at 0.25 shows the left 50 units with the left quarter of the uv
        // range.
        mx.x = mn.x + sz.x * f;
        u1 = u0 + (u1 - u0) * f;
      } else {
        mn.x = mx.x - sz.x * f;
        u0 = u1 - (u1 - u0) * f;
      }
    } else if (pic.fillMethod == FillMethod::Vertical) {
      if (pic.fillOrigin == 0) {
        mx.y = mn.y + sz.y * f;
        // v runs downward from v0 at the top, so filling from the bottom keeps v1 and moves v0.
        v0 = v1 - (v1 - v0) * f;
      } else {
        mn.y = mx.y - sz.y * f;
        v1 = v0 + (v1 - v0) * f;
      }
    } else {
      // Radial from the top, clockwise: a fan of points along the rectangle's outline.
      Vec2 center = mn + sz * 0.5f;
      std::vector<std::array<float, 4>> pts;
      auto uvOf = [&](Vec2 p) {
        float fx = (p.x - mn.x) / sz.x, fy = (p.y - mn.y) / sz.y;
        return std::array<float, 4>{p.x, p.y, u0 + (u1 - u0) * fx, v1 - (v1 - v0) * fy};
      };
      pts.push_back(uvOf(center));
      // 64 steps for a full turn, and proportionally fewer for a part: 0.25 gives 16. At least two
      // are kept for tiny fills.
      const int steps = std::max(2, static_cast<int>(std::ceil(64 * f)));
      for (int i = 0; i <= steps; ++i) {
        // Starts straight up at a quarter turn and sweeps by f of a circle; clockwise at f = 0.25
        // it ends pointing right. At f = 1 the last point falls back on the first, which closes
        // the fan.
        float ang = 3.14159265f / 2 -
                    (pic.fillClockwise ? 1 : -1) * 2 * 3.14159265f * f * static_cast<float>(i) / steps;
        float dx = std::cos(ang), dy = std::sin(ang);
        // Distance along the ray to the nearer side of the rectangle; 1e9 stands for a side the
        // ray never meets. For a 100x60 box at 45 degrees the sides are at about 70.7 and 42.4, so
        // the ray stops at the top or bottom edge.
        float t = std::min(std::fabs(dx) > 1e-6f ? (sz.x * 0.5f) / std::fabs(dx) : 1e9f,
                           std::fabs(dy) > 1e-6f ? (sz.y * 0.5f) / std::fabs(dy) : 1e9f);
        pts.push_back(uvOf(center + Vec2{dx * t, dy * t}));
      }
      out.Fan(tex, m, pts, c);
      return;
    }
  }
  out.Quad(tex, m, mn, mx, u0, v0, u1, v1, c, clip);
}

// UTF-8 code points of a text, as byte offsets (malformed bytes count as one each).
std::vector<size_t> CodePointStarts(const std::string& s) {
  std::vector<size_t> out;
  for (size_t i = 0; i < s.size();) {
    out.push_back(i);
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 14, so three bytes.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string is shortened, so no offset passes the end.
    i += std::min(len, s.size() - i);
  }
  return out;
}

// Picks the size (and, at the smallest size, the ellipsis cut) that keeps a text inside its box.
void FitText(RenderBackend& r, Text& t, TextRequest& req, int boxW, int boxH) {
  // Expects req to hold the full-size request already; it rewrites the pixel size and text in req
  // and leaves the Text's own value untouched.
  Text::Fitted& f = t.fitted;
  const int maxPx = req.pixelSize;
  // The minimum is kept as a share of the font size so that it follows the screen scale: minSize
  // 20 of fontSize 40 at 64 pixels gives 32. The cap at 1 stops the minimum from exceeding the
  // full size.
  const float ratio = t.minSize > 0 ? std::min(1.f, t.minSize / t.fontSize) : 0.5f;
  const int minPx = std::max(1, static_cast<int>(std::lround(maxPx * ratio)));
  // A pixelSize of 0 means nothing has been fitted yet. Scale changes show up through maxPx and
  // the box sizes. An input added to the fit must also join this test, or an old result would be
  // reused.
  if (f.pixelSize > 0 && f.value == t.value && f.font == t.font && f.fontSize == t.fontSize &&
      f.minSize == t.minSize && f.boxW == boxW && f.boxH == boxH && f.wrap == t.wrap && f.maxPx == maxPx) {
    req.pixelSize = f.pixelSize;
    req.text = f.shown;
    return;
  }
  // A box with room for one line only takes no wrapped lines: the text shrinks instead.
  const size_t paragraphs = static_cast<size_t>(std::count(t.value.begin(), t.value.end(), '\n')) + 1;
  bool oneLine = !t.wrap;
  // Tries one size by requesting its text image, with a pixel of tolerance. A missing image counts
  // as fitting, so the search does not shrink text over it.
  auto fits = [&](int px, const std::string& text) {
    TextRequest q = req;
    q.pixelSize = px;
    q.text = text;
    const TextImage* img = r.GetText(q);
    if (!img) return true;
    if (img->width > boxW + 1) return false;
    if (oneLine) return img->lines.size() <= paragraphs;
    // A single line is never too tall: boxes are often drawn tighter than the font's line height.
    return img->lines.size() <= 1 || img->height <= boxH + 1;
  };
  if (t.wrap) {
    TextRequest q = req;
    // Under two line heights there is room for one line: a box 50 high with lines of 30 gives 51 <
    // 60. From then on, any wrapping counts as not fitting.
    if (const TextImage* img = r.GetText(q)) oneLine = paragraphs == 1 && boxH + 1 < 2 * img->lineHeight;
  }
  int px = maxPx;
  std::string shown = t.value;
  if (!fits(maxPx, shown)) {
    int lo = minPx, hi = maxPx - 1;  // the largest size that fits, or minPx
    while (lo < hi) {
      // Rounding up is needed for the loop to end: with lo = 31 and hi = 32, rounding down would
      // pick 31 again and again.
      int mid = (lo + hi + 1) / 2;
      if (fits(mid, shown))
        lo = mid;
      else
        hi = mid - 1;
    }
    px = lo;
    // The minimum size was never tested by the search, so it is checked here. Text allowed several
    // lines is not cut, even if it is still too tall.
    if (oneLine && !fits(px, shown)) {
      // Cut at the largest prefix that fits with the ellipsis.
      std::vector<size_t> starts = CodePointStarts(t.value);
      // These count code points, not bytes, so the cut never splits one that CodePointStarts has
      // marked. Zero leaves the ellipsis alone.
      size_t lo2 = 0, hi2 = starts.size();
      auto cut = [&](size_t n) {
        return t.value.substr(0, n < starts.size() ? starts[n] : t.value.size()) + "\u2026";
      };
      while (lo2 < hi2) {
        size_t mid = (lo2 + hi2 + 1) / 2;
        if (fits(px, cut(mid)))
          lo2 = mid;
        else
          hi2 = mid - 1;
      }
      shown = cut(lo2);
    }
  }
  // Filled by position, so the order must match the fields of Text::Fitted.
  f = {t.value, t.font, shown, t.fontSize, t.minSize, boxW, boxH, px, t.wrap, maxPx};
  req.pixelSize = px;
  req.text = shown;
}

void DrawText(Batcher& out, RenderBackend& r, Node& n, const Affine& m, float alpha, const ClipRect& clip) {
  Text& t = *n.text;
  if (t.value.empty()) {
    t.metrics = {};
    return;
  }
  // Length of one local vertical unit after the matrix; taking both components keeps it right
  // under rotation.
  float worldScale = std::sqrt(m.c * m.c + m.d * m.d);  // pixels per canvas unit, vertically
  if (worldScale <= 1e-4f) return;
  Vec2 mn = n.RectMin(), sz = n.RectSize();
  TextRequest req;
  req.text = t.value;
  req.font = t.font;
  // Clamped before the conversion: nested scales can multiply past what an int holds.
  req.pixelSize = static_cast<int>(std::lround(std::clamp(t.fontSize * worldScale, 1.f, 4096.f)));
  const int boxW = static_cast<int>(std::floor(std::clamp(sz.x * worldScale, 1.f, 1e7f)));
  // Zero asks for no wrapping.
  req.wrapWidth = t.wrap ? boxW : 0;
  req.align = t.align;
  if (t.fit) FitText(r, t, req, boxW, static_cast<int>(std::floor(std::clamp(sz.y * worldScale, 1.f, 1e7f))));
  const TextImage* img = r.GetText(req);
  if (!img) return;
  // The image is made at its final pixel size and measured back into canvas units, so the matrix
  // does not enlarge it twice: at scale 2, an image 120 pixels wide covers 60 units.
  float k = 1.f / worldScale;  // canvas units per image pixel
  t.metrics.lines = img->lines;
  t.metrics.totalAdvance = img->totalAdvance * k;
  t.metrics.lineHeight = img->lineHeight * k;
  t.metrics.imageSize = {img->width * k, img->height * k};
  t.metrics.metricsScale = k;
  // Comes after the metrics are stored, so a text that is too faint to draw still has current
  // measurements.
  if (alpha * t.color.a <= 0.002f || img->texture < 0) return;
  Vec2 isz = t.metrics.imageSize;
  // Places the image, not the box: a centred image wider than its box sticks out equally on both
  // sides.
  float x = t.align == HAlign::Left    ? mn.x
            : t.align == HAlign::Right ? mn.x + sz.x - isz.x
                                       : mn.x + (sz.x - isz.x) * 0.5f;
  float y = t.valign == VAlign::Upper   ? mn.y + sz.y - isz.y
            : t.valign == VAlign::Lower ? mn.y
                                        : mn.y + (sz.y - isz.y) * 0.5f;
  auto draw = [&](Vec2 off, Color c) {
    c.a *= alpha;
    if (c.a <= 0.002f) return;
    out.Quad(img->texture, m, {x + off.x, y + off.y}, {x + off.x + isz.x, y + off.y + isz.y}, 0, 0, 1, 1, c,
             clip);
  };
  if (t.shadow) draw(t.shadowOffset, *t.shadow);
  if (t.outline && t.outlineWidth > 0) {
    // Eight copies around the text make an even rim; the face is drawn over them.
    const float w = t.outlineWidth, d = w * 0.7071f;
    const Vec2 offsets[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
    for (Vec2 o : offsets) draw(o, *t.outline);
  }
  draw({}, t.color);
}

// The line's strip pieces, each showing its part of one repeat of the sprite across the full width.
void DrawLine(Batcher& out, RenderBackend& r, const Node& n, const Affine& m, float alpha) {
  const Line& line = *n.line;
  const SpriteFrame* sf = r.GetSprite(line.sprite);
  if (!sf) return;
  Color c = line.color;
  c.a *= alpha;
  if (c.a <= 0.002f) return;
  float du = sf->u1 - sf->u0;
  for (const LineQuad& q : LineQuads(line)) {
    // Maps a piece's share of the repeat into the sprite's own uv range: with u from 0.5 to 0.75,
    // a share of 0.5 gives 0.625.
    float ua = sf->u0 + q.u0 * du, ub = sf->u0 + q.u1 * du;
    out.Fan(sf->texture, m,
            {{q.corners[0].x, q.corners[0].y, ua, sf->v0},
             {q.corners[1].x, q.corners[1].y, ub, sf->v0},
             {q.corners[2].x, q.corners[2].y, ub, sf->v1},
             {q.corners[3].x, q.corners[3].y, ua, sf->v1}},
            c);
  }
}

// The drawing hook's sprites, through the node's matrix, opacity and clip.
class HookDrawList final : public DrawList {
 public:
  // The matrix and clip are held by reference to DrawNode's locals, so a drawer must not keep this
  // list after Draw returns.
  HookDrawList(Batcher& out, RenderBackend& r, const Affine& m, float alpha, const ClipRect& clip,
               double time)
      : out_(out), r_(r), m_(m), alpha_(alpha), clip_(clip), time_(time) {}
  void Sprite(std::string_view sprite, Vec2 center, Vec2 size, float rotation, Color c) override {
    c.a *= alpha_;
    if (c.a <= 0.002f || size.x <= 0 || size.y <= 0) return;
    const SpriteFrame* sf = r_.GetSprite(sprite);
    // The move is applied outside the rotation, so a sprite turns about its own centre and not
    // about the node's pivot.
    Affine m = m_ * Affine::Translate(center);
    if (rotation != 0) m = m * Affine::RotateDegrees(rotation);
    Vec2 h = size * 0.5f;
    out_.Quad(sf ? sf->texture : -1, m, {-h.x, -h.y}, h, sf ? sf->u0 : 0, sf ? sf->v0 : 0, sf ? sf->u1 : 1,
              sf ? sf->v1 : 1, c, clip_);
  }
  double time() const override { return time_; }

 private:
  Batcher& out_;
  RenderBackend& r_;
  const Affine& m_;
  float alpha_;
  const ClipRect& clip_;
  double time_;
};

// Draws a node, then its children over it in sibling order. `clip` is passed by value: a node
// narrows its own copy for its subtree without affecting its siblings.
void DrawNode(Batcher& out, RenderBackend& r, Node& n, const Affine& parentWorld, float parentAlpha,
              bool dark, const Node* pressed, ClipRect clip, float screenH, DrawStats& stats,
              bool isCanvasRoot, double time) {
  if (!n.activeSelf() || n.destroyed()) return;
  // CanvasesInOrder supplies nested canvases to DrawScene, so descending into one here would draw
  // it twice and ignore its sorting order.
  if (n.canvas && !isCanvasRoot) return;  // drawn in its own turn
  Affine m = isCanvasRoot ? n.WorldMatrix() : parentWorld * n.LocalMatrix();
  float alpha = parentAlpha * n.opacity;
  // Opacity multiplies downward, so a subtree is skipped whole once its top is invisible.
  if (alpha <= 0.002f) return;
  bool d = dark || (&n == pressed);
  ++stats.nodes;
  if (n.picture) DrawPicture(out, r, n, m, alpha, d, clip);
  if (n.line) DrawLine(out, r, n, m, alpha);
  if (n.text) DrawText(out, r, n, m, alpha, clip);
  if (n.drawer) {
    HookDrawList list(out, r, m, alpha, clip, time);
    n.drawer->Draw(n, list);
  }
  // Set up after the node's own picture, text and hook, so the node itself is bound just by the
  // clip it inherited.
  if (n.clipChildren) {
    Vec2 c[4];
    Vec2 mn = n.RectMin(), sz = n.RectSize();
    c[0] = m.Apply(mn);
    c[1] = m.Apply(mn + sz);
    // Opposite corners are enough for the box, and min and max cover mirrored scales. The flip
    // swaps the vertical edges: the largest world y becomes the top, y0.
    ClipRect mine{true, std::min(c[0].x, c[1].x), screenH - std::max(c[0].y, c[1].y),
                  std::max(c[0].x, c[1].x), screenH - std::min(c[0].y, c[1].y)};
    // Nested clips intersect, so a child can narrow the visible area but never widen it.
    if (clip.on) {
      mine.x0 = std::max(mine.x0, clip.x0);
      mine.y0 = std::max(mine.y0, clip.y0);
      mine.x1 = std::min(mine.x1, clip.x1);
      mine.y1 = std::min(mine.y1, clip.y1);
    }
    clip = mine;
  }
  for (size_t i = 0; i < n.childCount(); ++i)
    DrawNode(out, r, *n.child(i), m, alpha, d, pressed, clip, screenH, stats, false, time);
}

}  // namespace

// Draws each active canvas in sorted order through DrawNode, which walks the tree and feeds one
// shared Batcher. Sharing it lets neighbouring canvases with the same texture join in one batch.
DrawStats DrawScene(Scene& scene, RenderBackend& backend, const Node* pressedButton, double time) {
  DrawStats stats;
  float screenH = scene.screenSize().y;
  Batcher out(backend, screenH, stats);
  for (Node* canvas : scene.CanvasesInOrder()) {
    if (!canvas->activeInHierarchy()) continue;
    float alpha = 1.f;
    bool dark = false;
    // A nested canvas is not reached through its parents, so their opacity and pressed state are
    // collected here. Its own opacity is left out because DrawNode applies it: a parent at 0.5 and
    // a canvas at 0.8 give 0.4.
    for (Node* p = canvas; p; p = p->parent()) {
      if (p != canvas) alpha *= p->opacity;
      if (p == pressedButton) dark = true;
    }
    DrawNode(out, backend, *canvas, {}, alpha, dark, pressedButton, {}, screenH, stats, true, time);
  }
  // The destructor would flush too, but only after the return value is set up, so the last batch
  // could be absent from the returned counts.
  out.Flush();
  return stats;
}

}  // namespace tw
