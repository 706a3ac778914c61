// The summary's picture, drawn on a software canvas: the level funnel above, the ads per session below.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "event_log.h"
#include "platform/sdl/fonts.h"

namespace tw::events {
namespace {

// Colours are packed as 0xRRGGBB and split into channels by Canvas.
constexpr unsigned kBegun = 0xc8c8c8, kWon = 0x2a9d3a, kLost = 0xd04030;
// The name must equal the key used in a session's adsShown, or its ads get no segment in the bar.
struct Kind {
  const char* name;
  unsigned color;
};
// The order sets how segments stack, from the bottom up. The legend picks colours by index, so
// reordering these entries means changing it too.
constexpr Kind kKinds[] = {
    {"inter", 0x1f77b4}, {"rewarded", 0xf0a020}, {"banner", 0x9467bd}, {"mrec", 0x17becf}};

// Owns the drawing surface, renderer and fonts, and needs no window. Ok() must be checked before
// drawing. Fonts are optional: without them the bars are still drawn and the text is left out.
class Canvas {
 public:
  Canvas(int w, int h) {
    if (SDL_Init(0) != 0) return;
    sdl_ = true;
    // Starts the font library only when it is not already running and remembers doing so, so the
    // destructor closes only what was opened here.
    if (TTF_WasInit() == 0 && TTF_Init() == 0) ttf_ = true;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (const std::string file = sdl::FindFontFile("regular"); !file.empty() && TTF_WasInit()) {
      small_ = TTF_OpenFont(file.c_str(), 13);
      large_ = TTF_OpenFont(file.c_str(), 18);
    }
  }
  // Released in reverse order of dependence: fonts before the font library, and the renderer
  // before the surface it draws into.
  ~Canvas() {
    if (small_) TTF_CloseFont(small_);
    if (large_) TTF_CloseFont(large_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (ttf_) TTF_Quit();
    if (sdl_) SDL_Quit();
  }
  bool Ok() const { return renderer_ != nullptr; }
  void Fill(int x, int y, int w, int h, unsigned rgb) {
    // A zero count gives a bar of no height, which is skipped here so callers need not test for
    // it.
    if (w <= 0 || h <= 0) return;
    // For example, 0x2a9d3a splits into red 42, green 157 and blue 58.
    SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255);
    SDL_Rect r{x, y, w, h};
    SDL_RenderFillRect(renderer_, &r);
  }
  // Text with its top-left at (x, y), or its top-centre when centred.
  void Text(const std::string& s, int x, int y, bool large = false, bool centred = false,
            unsigned rgb = 0x202020) {
    TTF_Font* font = large ? large_ : small_;
    if (!font || s.empty()) return;
    SDL_Color c{Uint8((rgb >> 16) & 255), Uint8((rgb >> 8) & 255), Uint8(rgb & 255), 255};
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, s.c_str(), c);
    if (!text) return;
    if (SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, text)) {
      SDL_Rect dst{centred ? x - text->w / 2 : x, y, text->w, text->h};
      SDL_RenderCopy(renderer_, tex, nullptr, &dst);
      SDL_DestroyTexture(tex);
    }
    SDL_FreeSurface(text);
  }
  std::string Save(const std::string& path) {
    // Rendering may be queued, so this flushes it into the surface before the pixels are written
    // to the file.
    SDL_RenderPresent(renderer_);
    if (IMG_SavePNG(surface_, path.c_str()) != 0) return "cannot write " + path + ": " + SDL_GetError();
    return {};
  }

 private:
  bool sdl_ = false, ttf_ = false;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  TTF_Font *small_ = nullptr, *large_ = nullptr;
};

// A round step for an axis up to `max`: 1, 2 or 5 times a power of ten, about five ticks.
int Step(int max) {
  // Tries steps from the smallest up and takes the first giving one to six intervals. For 37,
  // steps 1, 2 and 5 give 37, 18 and 7, so 10 is chosen, with ticks at 0, 10, 20 and 30.
  for (int p = 1; p <= 1000000; p *= 10)
    for (int m : {1, 2, 5})
      if (max / (m * p) >= 1 && max / (m * p) <= 6) return m * p;
  return 1;
}

struct Panel {
  int x, y, w, h;
};

// `max` must be at least 1, because positions are divided by it. Call it before drawing bars, so
// that they cover the grid lines.
void Axis(Canvas& c, const Panel& p, int max) {
  const int step = Step(max);
  for (int v = 0; v <= max; v += step) {
    // Screen y grows downwards, so values are measured up from the panel's bottom. With max 37 in
    // the top panel, 10 lies 97 pixels up, at y = 60 + 360 - 97 = 323.
    const int y = p.y + p.h - static_cast<int>(std::lround(double(v) / max * p.h));
    c.Fill(p.x, y, p.w, 1, v ? 0xe8e8e8 : 0x808080);
    c.Text(std::to_string(v), p.x - 44, y - 8);
  }
}

void Legend(Canvas& c, int x, int y, std::initializer_list<std::pair<const char*, unsigned>> items) {
  for (auto& [label, color] : items) {
    c.Fill(x, y + 3, 12, 12, color);
    c.Text(label, x + 16, y);
    // Estimates the label's width at 8 pixels a character rather than measuring it: "won" moves
    // the next item 30 + 24 = 54 pixels right.
    x += 30 + 8 * static_cast<int>(std::string_view(label).size());
  }
}

}  // namespace

std::string SummaryPicture(const Summary& s, const std::string& pngPath) {
  const auto& funnel = s.funnel();
  const auto& sessions = s.sessions();
  // A column per level and per session, at least 2 pixels wide, in a picture 1000 to 2400 wide.
  const size_t columns = std::max<size_t>({funnel.size(), sessions.size(), 1});
  // Four pixels per column plus 120 for margins: 100 columns stay at the minimum of 1000, 300 give
  // 1320, and the width stops growing at 570.
  const int W = static_cast<int>(std::clamp<size_t>(columns * 4 + 120, 1000, 2400));
  const int H = 790;
  Canvas c(W, H);
  if (!c.Ok()) return std::string("cannot draw: ") + SDL_GetError();
  c.Fill(0, 0, W, H, 0xffffff);

  const std::string sink = s.sink().empty() ? "both sinks" : s.sink() + " sink";
  // Leaves 70 pixels on the left for the axis numbers and 30 on the right.
  Panel top{70, 60, W - 100, 360};
  c.Text("Level funnel: begun, won and lost per level (" + sink + ")", W / 2, 12, true, true);
  Legend(c, top.x, 36, {{"won", kWon}, {"lost", kLost}, {"begun, not ended", kBegun}});
  if (funnel.empty()) {
    c.Text("no level events", W / 2, top.y + top.h / 2, true, true, 0x808080);
  } else {
    int max = 1;
    // The scale must hold both the begun bar and the won and lost stack, which can be taller when
    // a level has more endings than beginnings.
    for (auto& [level, f] : funnel) max = std::max({max, f.begun, f.won + f.lost});
    Axis(c, top, max);
    const double col = double(top.w) / funnel.size();
    // Bars fill 80% of their column, but never vanish or exceed 48 pixels. Ten levels across 900
    // pixels have columns of 90, where 72 is cut to 48.
    const int bar = std::clamp(static_cast<int>(col * 0.8), 1, 48);
    // Keeps labels at least 40 pixels apart: columns 3 pixels wide are labelled every 14th.
    const int labelEvery = std::max(1, static_cast<int>(std::ceil(40 / col)));
    size_t i = 0;
    for (auto& [level, f] : funnel) {
      // Worked out from the index rather than by adding a rounded width, so rounding errors do not
      // build up across the picture.
      const int x = top.x + static_cast<int>(i * col + (col - bar) / 2);
      auto height = [&](int v) { return static_cast<int>(std::lround(double(v) / max * top.h)); };
      const int base = top.y + top.h;
      // Begun behind; won from the base, lost on top of it.
      c.Fill(x, base - height(f.begun), bar, height(f.begun), kBegun);
      c.Fill(x, base - height(f.won), bar, height(f.won), kWon);
      // The height is the difference of two rounded heights, so the lost part meets the won part
      // without a gap or overlap. Grey stays visible above them only where more were begun than
      // ended.
      c.Fill(x, base - height(f.won + f.lost), bar, height(f.won + f.lost) - height(f.won), kLost);
      if (i % labelEvery == 0) c.Text(std::to_string(level), x + bar / 2, base + 4, false, true);
      ++i;
    }
    c.Text("level", W / 2, top.y + top.h + 22, false, true);
  }

  Panel bottom{70, 530, W - 100, 200};
  c.Text("Ads shown per session", W / 2, 474, true, true);
  Legend(c, bottom.x, 500,
         {{"inter", kKinds[0].color},
          {"rewarded", kKinds[1].color},
          {"banner", kKinds[2].color},
          {"mrec", kKinds[3].color}});
  int max = 1;
  // Starting from 1 keeps the scale usable when no ads were shown.
  for (auto& session : sessions) max = std::max(max, session.AdsTotal());
  Axis(c, bottom, max);
  if (!sessions.empty()) {
    const double col = double(bottom.w) / sessions.size();
    const int bar = std::clamp(static_cast<int>(col * 0.8), 1, 48);
    const int labelEvery = std::max(1, static_cast<int>(std::ceil(40 / col)));
    for (size_t i = 0; i < sessions.size(); ++i) {
      const int x = bottom.x + static_cast<int>(i * col + (col - bar) / 2);
      int sum = 0;
      for (const Kind& k : kKinds) {
        auto it = sessions[i].adsShown.find(k.name);
        if (it == sessions[i].adsShown.end()) continue;
        // Both ends of a segment are rounded from the running total, so neighbours share an edge.
        // With max 4, three inter and one rewarded fill 0 to 150 and 150 to 200 pixels.
        const int y0 = static_cast<int>(std::lround(double(sum) / max * bottom.h));
        sum += it->second;
        const int y1 = static_cast<int>(std::lround(double(sum) / max * bottom.h));
        c.Fill(x, bottom.y + bottom.h - y1, bar, y1 - y0, k.color);
      }
      if (i % labelEvery == 0)
        c.Text(std::to_string(i + 1), x + bar / 2, bottom.y + bottom.h + 4, false, true);
    }
  }
  c.Text("session (one launch of the game)", W / 2, bottom.y + bottom.h + 22, false, true);
  return c.Save(pngPath);
}

}  // namespace tw::events
