// Pictures the tool writes: one layout, a contact sheet of all layouts, and the report's chart.
#include "picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/sdl/fonts.h"

namespace tw::levels {

namespace {

// Paints layouts, tile skins and charts off screen with SDL's software renderer and writes them as
// PNG files. Each Render function opens an SdlSession, then a Canvas, paints from back to front
// and finishes with Canvas::Save, returning an empty string or an error text. The session must be
// declared before the canvas, so that the canvas frees its fonts and textures while SDL and
// SDL_ttf are still running. Labels are optional: without a font they are skipped and the picture
// is still made. DrawLayout serves both the single picture and the contact sheet.
constexpr int kBoardW = 916, kBoardH = 1000;  // the board budget in board units

struct SdlSession {
  bool ok = false;
  SdlSession() {
    // Zero starts no subsystem, so no display is needed; drawing happens in memory.
    ok = SDL_Init(0) == 0;
    // A failed TTF_Init does not clear ok, since pictures can do without text.
    if (ok && TTF_WasInit() == 0) TTF_Init();
  }
  ~SdlSession() {
    if (TTF_WasInit()) TTF_Quit();
    SDL_Quit();
  }
};

// A software canvas: a surface with a renderer on it, and a label font when one is installed.
class Canvas {
 public:
  // Each step runs only if the one before it worked, so a failure leaves renderer_ null and Ok()
  // false; callers check that before drawing. Blending is switched on because the dimming and the
  // tile frames use a partial alpha.
  Canvas(int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  // Textures belong to the renderer and go before it, and the renderer draws into the surface,
  // which therefore goes last. Null entries are remembered failures and are skipped.
  ~Canvas() {
    for (auto& e : emoji_)
      if (e.second) SDL_DestroyTexture(e.second);
    if (emojiFont_) TTF_CloseFont(emojiFont_);
    for (auto& f : fonts_)
      if (f.second) TTF_CloseFont(f.second);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool Ok() const { return renderer_ != nullptr; }

  // Takes 0xRRGGBB: 0x2f4b7c splits into 47, 75 and 124. The colour holds for Fill, Frame and Line
  // until the next call; Text and Picture leave it alone.
  void Color(unsigned rgb, int alpha = 255) {
    SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, alpha);
  }
  void Fill(int x, int y, int w, int h) {
    SDL_Rect r{x, y, w, h};
    SDL_RenderFillRect(renderer_, &r);
  }
  void Frame(int x, int y, int w, int h) {
    SDL_Rect r{x, y, w, h};
    SDL_RenderDrawRect(renderer_, &r);
  }
  void Line(double x0, double y0, double x1, double y1, int width = 1) {
    for (int k = 0; k < width; ++k) {
      // Offsets are centred on the line: width 3 gives -1, 0 and 1, width 2 gives -0.5 and 0.5.
      const double o = k - (width - 1) / 2.0;
      // Thicken across the steeper direction.
      if (std::abs(x1 - x0) > std::abs(y1 - y0))
        SDL_RenderDrawLineF(renderer_, x0, y0 + o, x1, y1 + o);
      else
        SDL_RenderDrawLineF(renderer_, x0 + o, y0, x1 + o, y1);
    }
  }
  // Text with its top-left (or its centre when centred) at (x, y); returns the width drawn.
  int Text(const std::string& s, int x, int y, int size, unsigned rgb, bool centred = false,
           bool vertical = false) {
    TTF_Font* font = Font(size);
    // Returning 0 lets callers that place things after the text carry on without a font.
    if (!font || s.empty()) return 0;
    SDL_Color c{Uint8((rgb >> 16) & 255), Uint8((rgb >> 8) & 255), Uint8(rgb & 255), 255};
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, s.c_str(), c);
    if (!text) return 0;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, text);
    // The size is copied out because the surface is freed before the texture is placed.
    int w = text->w, h = text->h;
    SDL_FreeSurface(text);
    if (!tex) return 0;
    if (vertical) {
      // Rotated a quarter turn to the left, centred on (x, y).
      SDL_Rect dst{x - w / 2, y - h / 2, w, h};
      // With no pivot given SDL turns about the centre of dst, so dst is the unturned box around
      // (x, y). The width returned is still the length of the text, which now runs upwards.
      SDL_RenderCopyEx(renderer_, tex, nullptr, &dst, -90.0, nullptr, SDL_FLIP_NONE);
    } else {
      SDL_Rect dst{centred ? x - w / 2 : x, centred ? y - h / 2 : y, w, h};
      SDL_RenderCopy(renderer_, tex, nullptr, &dst);
    }
    SDL_DestroyTexture(tex);
    return w;
  }
  // An "emoji/<hex>" picture scaled into the square (x, y, side); false when it cannot be drawn.
  bool Picture(const std::string& name, int x, int y, int side) {
    SDL_Texture* tex = Emoji(name);
    if (!tex) return false;
    SDL_Rect dst{x, y, side, side};
    SDL_RenderCopy(renderer_, tex, nullptr, &dst);
    return true;
  }
  std::string Save(const std::string& path) {
    // Flushes draw calls that SDL may still hold queued, so that the surface is complete before it
    // is saved.
    SDL_RenderPresent(renderer_);
    if (IMG_SavePNG(surface_, path.c_str()) != 0) return "cannot write " + path + ": " + SDL_GetError();
    return {};
  }

 private:
  TTF_Font* Font(int size) {
    // A size that failed to open is cached as null too, so the paths are not tried again for each
    // label.
    for (auto& f : fonts_)
      if (f.first == size) return f.second;
    TTF_Font* font = nullptr;
    for (const char* path :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf",
          "/usr/local/share/fonts/DejaVuSans.ttf"}) {
      font = TTF_OpenFont(path, size);
      if (font) break;
    }
    fonts_.push_back({size, font});
    return font;
  }

  SDL_Texture* Emoji(const std::string& name) {
    auto it = emoji_.find(name);
    // Also returns a cached null, so a name that cannot be drawn is looked up once per canvas.
    if (it != emoji_.end()) return it->second;
    SDL_Texture* tex = nullptr;
    // A flag of its own, because a null emojiFont_ alone could not tell "not yet searched" from
    // "not found".
    if (!emojiTried_) {
      emojiTried_ = true;
      std::string file = tw::sdl::FindFontFile("emoji");
      if (!file.empty()) emojiFont_ = TTF_OpenFont(file.c_str(), 109);  // the colour font's one size
    }
    if (emojiFont_ && name.starts_with("emoji/")) {
      // "emoji/1f600" is cut after the slash and read as hex, giving code point 0x1f600. The part
      // after the slash must start with a hex digit, since stoul throws otherwise.
      const Uint32 cp = static_cast<Uint32>(std::stoul(name.substr(6), nullptr, 16));
      if (TTF_GlyphIsProvided32(emojiFont_, cp))
        if (SDL_Surface* g = TTF_RenderGlyph32_Blended(emojiFont_, cp, SDL_Color{255, 255, 255, 255})) {
          // SDL reads this hint when a texture is created, so it must come first. Linear filtering
          // keeps the large glyph smooth when it is shrunk to a tile.
          SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
          tex = SDL_CreateTextureFromSurface(renderer_, g);
          SDL_FreeSurface(g);
        }
    }
    emoji_[name] = tex;
    return tex;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  TTF_Font* emojiFont_ = nullptr;
  bool emojiTried_ = false;
  std::map<std::string, SDL_Texture*> emoji_;
  std::vector<std::pair<int, TTF_Font*>> fonts_;
};

// Blends each channel separately: t = 0 gives a and t = 1 gives b. Black and white at 0.5 make
// 127.5 per channel, rounded to 128, which is 0x808080.
unsigned Mix(unsigned a, unsigned b, double t) {
  auto ch = [&](int shift) {
    double v = ((a >> shift) & 255) * (1 - t) + ((b >> shift) & 255) * t;
    return static_cast<unsigned>(std::lround(v)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// Bottom layers dark and cool, the top light and warm; covered tiles are dimmed.
unsigned LayerColor(int layer, int layers, bool open) {
  // Runs from 0 at the bottom to 1 at the top; layer 1 of 3 gives 0.5, exactly the middle colour.
  // A single layer counts as the top, which also avoids dividing by zero.
  const double t = layers > 1 ? static_cast<double>(layer) / (layers - 1) : 1.0;
  unsigned c = t < 0.5 ? Mix(0x2f4b7c, 0x3fa7a0, t * 2) : Mix(0x3fa7a0, 0xf6d67a, (t - 0.5) * 2);
  return open ? c : Mix(c, 0x10141c, 0.35);
}

// Draws the layout into the box (x0, y0, w, h): the board budget scaled to fit.
void DrawLayout(Canvas& cv, const LayoutPicture& lp, int x0, int y0, int w, int h) {
  // The tighter side decides the scale. RenderLayout's box of 550 by 577 gives min(0.600, 0.577) =
  // 0.577, so the height fills the box and the width left over is split evenly by ox.
  const double s = std::min(static_cast<double>(w) / kBoardW, static_cast<double>(h) / kBoardH);
  const double bw = kBoardW * s, bh = kBoardH * s;
  const double ox = x0 + (w - bw) / 2, oy = y0 + (h - bh) / 2;
  cv.Color(0x1c2230);
  cv.Fill(static_cast<int>(ox), static_cast<int>(oy), static_cast<int>(bw), static_cast<int>(bh));
  auto tiles = lp.tiles;
  // Lower layers are painted first so that upper tiles cover them, and tiles of one layer keep
  // their given order. The sort works on a copy because lp is const.
  std::stable_sort(tiles.begin(), tiles.end(), [](auto& a, auto& b) { return a.layer < b.layer; });
  // At scale 0.577 a 100-unit tile is 58 pixels wide; the floor of 2 keeps tiles visible in tiny
  // boxes.
  const int side = std::max(2, static_cast<int>(std::lround(100 * s)));
  // The inset leaves one pixel of the dark fill as an outline. Small tiles go without, as it would
  // eat too much of their colour.
  const int inset = side >= 12 ? 1 : 0;
  for (auto& t : tiles) {
    // Tile coordinates are centres measured from the middle of the board: a tile at x = 0 starts
    // at (458 - 50) * s from the left edge.
    const int px = static_cast<int>(std::lround(ox + (t.x - 50 + kBoardW / 2.0) * s));
    // Board y grows upwards and pixels grow downwards, so y is subtracted. A tile at y = 200 has
    // its top edge at (500 - 200 - 50) * s = 250 * s.
    const int py = static_cast<int>(std::lround(oy + (kBoardH / 2.0 - t.y - 50) * s));
    cv.Color(0x0b0e14);
    cv.Fill(px, py, side, side);
    cv.Color(LayerColor(t.layer, lp.layers, t.open));
    cv.Fill(px + inset, py + inset, side - 2 * inset, side - 2 * inset);
    if (!t.picture.empty() && side >= 12) {
      // As in the game: a light face with the picture, covered tiles dimmed.
      cv.Color(t.open ? 0xfff8ec : 0x8a8f9e);
      cv.Fill(px + inset, py + inset, side - 2 * inset, side - 2 * inset);
      const int pad = side / 8;
      cv.Picture(t.picture, px + pad, py + pad, side - 2 * pad);
      if (!t.open) {
        // The veil goes over the finished picture so that the glyph is dimmed together with its
        // face.
        cv.Color(0x10141c, 110);
        cv.Fill(px + inset, py + inset, side - 2 * inset, side - 2 * inset);
      }
    } else if (t.open && side >= 12) {
      cv.Color(0xffffff, 150);
      cv.Frame(px + inset, py + inset, side - 2 * inset, side - 2 * inset);
    }
  }
}

}  // namespace

std::string RenderLayout(const LayoutPicture& layout, const std::string& pngPath) {
  SdlSession sdl;
  if (!sdl.ok) return std::string("SDL: ") + SDL_GetError();
  const int w = 560, h = 640;
  Canvas cv(w, h);
  if (!cv.Ok()) return std::string("SDL: ") + SDL_GetError();
  cv.Color(0x0f1218);
  cv.Fill(0, 0, w, h);
  cv.Text(layout.title, 10, 8, 15, 0xe8e8e8);
  // The layer key on its own line, bottom layer first.
  const int keyX = 10 + cv.Text("layers, bottom to top:", 10, 32, 13, 0xb0b0b0) + 8;
  for (int l = 0; l < layout.layers; ++l) {
    cv.Color(LayerColor(l, layout.layers, true));
    cv.Fill(keyX + 16 * l, 34, 12, 12);
  }
  DrawLayout(cv, layout, 5, 58, w - 10, h - 63);
  return cv.Save(pngPath);
}

std::string RenderSheet(const std::vector<LayoutPicture>& layouts, const std::string& pngPath) {
  SdlSession sdl;
  if (!sdl.ok) return std::string("SDL: ") + SDL_GetError();
  const int cols = 12, cellW = 150, cellH = 184;
  // Rounds up: 25 layouts give (25 + 11) / 12 = 3 rows.
  const int rows = (static_cast<int>(layouts.size()) + cols - 1) / cols;
  Canvas cv(cols * cellW, std::max(1, rows) * cellH + 40);
  if (!cv.Ok()) return std::string("SDL: ") + SDL_GetError();
  cv.Color(0x0f1218);
  cv.Fill(0, 0, cols * cellW, rows * cellH + 40);
  cv.Text("Layouts (bottom layers dark, top light; dimmed = covered)", 10, 10, 18, 0xe8e8e8);
  for (size_t i = 0; i < layouts.size(); ++i) {
    // Layout 13 lands in column 1 of row 1, at (150, 224); the 40 is the heading's height.
    const int cx = static_cast<int>(i % cols) * cellW, cy = 40 + static_cast<int>(i / cols) * cellH;
    DrawLayout(cv, layouts[i], cx + 4, cy + 2, cellW - 8, cellH - 26);
    cv.Text(layouts[i].title, cx + cellW / 2, cy + cellH - 12, 11, 0xd0d0d0, true);
  }
  return cv.Save(pngPath);
}

std::string RenderSkinSheet(const std::vector<std::vector<std::string>>& skins, const std::string& pngPath) {
  SdlSession sdl;
  if (!sdl.ok) return std::string("SDL: ") + SDL_GetError();
  // 64 pixels: a tile of a full board on a phone.
  const int tile = 64, gap = 6, left = 70, top = 44;
  size_t cols = 0;
  // The widest skin sets the width; shorter rows leave the background showing.
  for (auto& s : skins) cols = std::max(cols, s.size());
  const int w = left + static_cast<int>(cols) * (tile + gap) + gap;
  const int h = top + static_cast<int>(skins.size()) * (tile + gap) + gap;
  Canvas cv(w, h);
  if (!cv.Ok()) return std::string("SDL: ") + SDL_GetError();
  cv.Color(0x2b3a67);
  cv.Fill(0, 0, w, h);
  cv.Text("Tile skins 0-8, one row each, at tile size", 10, 10, 18, 0xe8e8e8);
  std::string missing;
  for (size_t r = 0; r < skins.size(); ++r) {
    const int y = top + static_cast<int>(r) * (tile + gap);
    cv.Text("skin " + std::to_string(r), 8, y + tile / 2 - 9, 15, 0xe8e8e8);
    for (size_t c = 0; c < skins[r].size(); ++c) {
      const int x = left + static_cast<int>(c) * (tile + gap);
      cv.Color(0xfff8ec);
      cv.Fill(x, y, tile, tile);
      // Names are gathered over all skins, so one run reports every gap.
      if (!cv.Picture(skins[r][c], x + 6, y + 6, tile - 12)) missing += " " + skins[r][c];
    }
  }
  // Any gap fails the whole sheet, and no file is written.
  if (!missing.empty()) return "pictures the emoji font lacks:" + missing;
  return cv.Save(pngPath);
}

std::string RenderChart(const Chart& chart, const std::string& pngPath) {
  SdlSession sdl;
  if (!sdl.ok) return std::string("SDL: ") + SDL_GetError();
  const int w = 1800, h = 720;
  const int left = 90, right = 90, top = 80, bottom = 80;
  const int pw = w - left - right, ph = h - top - bottom;
  Canvas cv(w, h);
  if (!cv.Ok()) return std::string("SDL: ") + SDL_GetError();
  cv.Color(0xffffff);
  cv.Fill(0, 0, w, h);
  cv.Text(chart.title, left, 12, 22, 0x202020);

  size_t n = 0;
  for (auto& s : chart.series) n = std::max(n, s.values.size());
  // Spreads the longest series over the full width: 82 values give 1620 / 81 = 20 pixels a step. A
  // single value must not divide by zero.
  const double xs = n > 1 ? static_cast<double>(pw) / (n - 1) : pw;
  auto X = [&](double i) { return left + i * xs; };
  // Half of max lands at 80 + 560 - 280 = 360. Values above max stop 5% over the top, 28 pixels.
  // max must not be 0, and NaN has to be filtered out by the caller, because clamp lets it
  // through.
  auto Y = [&](double v, double max) { return top + ph - std::clamp(v / max, 0.0, 1.05) * ph; };

  // Grid, separators and axes.
  for (int k = 0; k <= 10; ++k) {
    const double y = top + ph - ph * k / 10.0;
    cv.Color(k == 0 ? 0x404040 : 0xe4e4e4);
    cv.Line(left, y, left + pw, y);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", chart.leftMax * k / 10.0);
    // Right-aligns by estimate, at 6 pixels a character: "100" starts 8 + 18 = 26 pixels left of
    // the axis.
    cv.Text(buf, left - 8 - 6 * static_cast<int>(std::string(buf).size()), static_cast<int>(y) - 8, 13,
            0x404040);
    std::snprintf(buf, sizeof buf, "%g", chart.rightMax * k / 10.0);
    cv.Text(buf, left + pw + 8, static_cast<int>(y) - 8, 13, 0x404040);
  }
  for (size_t k = 0; k < chart.separators.size(); ++k) {
    // Separators are positions in the series, so they go through the same X as the values.
    const double x = X(chart.separators[k]);
    cv.Color(0xc8c8d8);
    cv.Line(x, top, x, top + ph);
    cv.Text(std::to_string(k + 1), static_cast<int>(x) + 3, top + ph + 6, 12, 0x505060);
  }
  cv.Color(0x404040);
  cv.Line(left, top, left, top + ph, 2);
  cv.Line(left + pw, top, left + pw, top + ph, 2);
  cv.Text(chart.bottomLabel, left + pw / 2, h - 30, 15, 0x202020, true);
  cv.Text(chart.leftLabel, 24, top + ph / 2, 15, 0x202020, false, true);
  cv.Text(chart.rightLabel, w - 24, top + ph / 2, 15, 0x202020, false, true);

  // Series, then the key.
  int keyX = left;
  for (auto& s : chart.series) {
    const double max = s.rightAxis ? chart.rightMax : chart.leftMax;
    cv.Color(s.color);
    if (s.dots) {
      for (size_t i = 0; i < s.values.size(); ++i)
        if (!std::isnan(s.values[i]))
          cv.Fill(static_cast<int>(X(i)) - 3, static_cast<int>(Y(s.values[i], max)) - 3, 7, 7);
      cv.Fill(keyX + 9, top - 14, 7, 7);
    } else {
      for (size_t i = 1; i < s.values.size(); ++i) {
        // A NaN marks a missing value and breaks the line: one at index 5 drops the segments 4 to
        // 5 and 5 to 6.
        if (std::isnan(s.values[i - 1]) || std::isnan(s.values[i])) continue;
        cv.Line(X(i - 1), Y(s.values[i - 1], max), X(i), Y(s.values[i], max), s.width);
      }
      cv.Fill(keyX, top - 10 - (s.width + 1) / 2, 26, std::max(2, s.width));
    }
    // Moves the key past this entry by the measured label width, so long labels do not overlap the
    // next one.
    keyX += 34 + cv.Text(s.label + (s.rightAxis ? " (right)" : ""), keyX + 32, top - 21, 14, 0x202020) + 10;
  }
  return cv.Save(pngPath);
}

}  // namespace tw::levels
