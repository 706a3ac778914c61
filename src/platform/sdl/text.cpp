// Text layout: our own word wrap (so that line ranges are known exactly), one SDL_ttf render per line.
#include "platform/sdl/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/log.h"
#include "platform/sdl/fonts.h"

namespace tw::sdl {
namespace {

// Turns a text request into a texture plus the place and character range of each line. Get looks
// in the cache and otherwise calls Render, which decodes the text, wraps it into ranges of
// character indices, measures them and draws the lines onto one surface for upload. The registry
// holds a pointer to the entry's lastUse and stamps it when the texture is looked up, so drawing
// keeps an entry alive as much as requesting it does. Age drops what has gone unused. Layout works
// in output pixels; the results are divided by the scale into logical pixels.
struct Char {
  uint32_t codePoint;
  size_t byte;  // offset of the first byte
};

// Malformed bytes count as one character each, so indices stay aligned with what is drawn.
std::vector<Char> DecodeUtf8(const std::string& s) {
  std::vector<Char> out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the sequence length; 0 marks a byte that cannot start a character,
    // such as a stray continuation byte.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1f : len == 3 ? b & 0x0f : b & 0x07;
    // A sequence cut short by the end of the text is malformed too, and is caught before its
    // missing bytes are read.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c >> 6) == 2;
      // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
      cp = cp << 6 | (c & 0x3f);
    }
    if (!ok) {
      out.push_back({0xFFFD, i});
      // Moves on by one byte, not by the announced length, so a good character right after a
      // broken one is still found.
      ++i;
    } else {
      out.push_back({cp, i});
      i += static_cast<size_t>(len);
    }
  }
  return out;
}

// Borrows the text, its decoded characters and the font, so it must not outlive them. Positions
// are character indices, ends exclusive.
struct Layout {
  const std::string& text;
  const std::vector<Char>& chars;
  TTF_Font* font;

  std::string Sub(size_t a, size_t b) const {
    // An index at or past the last character stands for the end of the text.
    size_t from = a < chars.size() ? chars[a].byte : text.size();
    size_t to = b < chars.size() ? chars[b].byte : text.size();
    return text.substr(from, to - from);
  }
  int Width(size_t a, size_t b) const {
    if (a >= b) return 0;
    int w = 0, h = 0;
    // Measures the whole run instead of adding up glyphs, so kerning counts and the width fits
    // what is rendered from the same string.
    TTF_SizeUTF8(font, Sub(a, b).c_str(), &w, &h);
    return w;
  }
};

// Half-open: `end` is one past the last character.
struct LineRange {
  size_t first, end;
};

// Greedy wrap by words; a word longer than the width is split between characters.
void WrapParagraph(const Layout& l, size_t start, size_t end, int wrap, std::vector<LineRange>& out) {
  auto isSpace = [&](size_t i) { return l.chars[i].codePoint == ' '; };
  // No wrapping: the paragraph stays one line, with its trailing spaces.
  if (wrap <= 0) {
    out.push_back({start, end});
    return;
  }
  // The line so far is [lineStart, lineEnd); equal values mean it has no word yet. lineEnd stops
  // after a word, so trailing spaces are left out.
  size_t lineStart = start, lineEnd = start;
  bool emitted = false;
  size_t i = start;
  while (i < end) {
    if (isSpace(i)) {
      ++i;
      continue;
    }
    size_t we = i;
    while (we < end && !isSpace(we)) ++we;
    // The word would overflow a line that already has one, so that line ends before it. The new
    // line starts at the word and the spaces between are dropped.
    if (lineEnd > lineStart && l.Width(lineStart, we) > wrap) {
      out.push_back({lineStart, lineEnd});
      emitted = true;
      lineStart = lineEnd = i;
    }
    if (lineEnd == lineStart) {
      // Splits off full lines until the rest fits or is one character. If four characters fit, a
      // word of ten becomes 4, 4 and 2.
      while (l.Width(lineStart, we) > wrap && we - lineStart > 1) {
        size_t lo = 1, hi = we - lineStart - 1;  // largest prefix that fits, at least one character
        while (lo < hi) {
          // Rounded up so that the search advances: with lo 1 and hi 2, rounding down would test 1
          // for ever.
          size_t mid = (lo + hi + 1) / 2;
          if (l.Width(lineStart, lineStart + mid) <= wrap)
            lo = mid;
          else
            hi = mid - 1;
        }
        out.push_back({lineStart, lineStart + lo});
        emitted = true;
        lineStart += lo;
      }
    }
    lineEnd = we;
    i = we;
  }
  // An empty or all-space paragraph still yields one line, so blank lines take up height and the
  // list of ranges is not empty.
  if (lineEnd > lineStart || !emitted) out.push_back({lineStart, lineEnd});
}

}  // namespace

// Hashes fields that equality compares too, so equal keys get equal hashes.
size_t TextRenderer::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>()(k.request.text);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(k.request.font));
  mix(static_cast<size_t>(k.request.pixelSize));
  mix(static_cast<size_t>(k.request.wrapWidth));
  mix(static_cast<size_t>(k.request.align));
  mix(static_cast<size_t>(k.scaleQuarter));
  return h;
}

// Textures are given back through the registry, which therefore has to outlive this object.
TextRenderer::~TextRenderer() {
  for (auto& [key, entry] : cache_) registry_.Remove(entry->image.texture);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

TTF_Font* TextRenderer::Font(const std::string& style, int pixelSize) {
  // Any style other than "bold" falls back to "regular".
  const std::string name = style == "bold" ? "bold" : "regular";
  auto key = std::make_pair(name, pixelSize);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  auto file = fontFiles_.find(name);
  if (file == fontFiles_.end()) {
    file = fontFiles_.emplace(name, FindFontFile(name)).first;
    if (file->second.empty()) Log::Error("no font file for text style " + name);
  }
  TTF_Font* font = nullptr;
  if (!file->second.empty()) {
    font = TTF_OpenFont(file->second.c_str(), pixelSize);
    if (!font) Log::Error("cannot open font " + file->second + ": " + TTF_GetError());
  }
  // A failure is remembered as nullptr too, so it is not tried and logged again on each request.
  fonts_[key] = font;
  return font;
}

const TextImage* TextRenderer::Get(const TextRequest& request, float scale, uint64_t frame) {
  // The scale is rounded to quarters and is at least 1, so nearby scales share an image: 1.3
  // becomes 5 quarters, 1.25, and 0.5 becomes 1.
  Key key{request, std::max(4, static_cast<int>(std::lround(scale * 4)))};
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    auto entry = Render(request, static_cast<float>(key.scaleQuarter) / 4);
    if (!entry) return nullptr;
    it = cache_.emplace(std::move(key), std::move(entry)).first;
  }
  it->second->lastUse = frame;
  // Stays valid until the entry is dropped: the map holds entries by pointer, so a rehash does not
  // move them.
  return &it->second->image;
}

std::unique_ptr<TextRenderer::Entry> TextRenderer::Render(const TextRequest& request, float scale) {
  TTF_Font* font = Font(request.font, std::max(1, static_cast<int>(std::lround(request.pixelSize * scale))));
  if (!font) return nullptr;
  auto entry = std::make_unique<Entry>();
  TextImage& img = entry->image;
  const std::vector<Char> chars = DecodeUtf8(request.text);
  Layout layout{request.text, chars, font};

  std::vector<LineRange> ranges;
  // At least 1 for a requested width, because 0 tells WrapParagraph not to wrap.
  const int wrap =
      request.wrapWidth > 0 ? std::max(1, static_cast<int>(std::floor(request.wrapWidth * scale))) : 0;
  size_t start = 0;
  // Runs one past the end so that the last paragraph is closed like the others. "a\n" gives two
  // lines, the second one empty.
  for (size_t i = 0; i <= chars.size(); ++i) {
    if (i == chars.size() || chars[i].codePoint == '\n') {
      WrapParagraph(layout, start, i, wrap, ranges);
      start = i + 1;
    }
  }

  const int fontHeight = TTF_FontHeight(font), lineSkip = TTF_FontLineSkip(font);
  std::vector<int> widths;
  int maxWidth = 0;
  for (const LineRange& r : ranges) {
    widths.push_back(layout.Width(r.first, r.end));
    maxWidth = std::max(maxWidth, widths.back());
  }
  // The last line needs its full height, the ones before it a line skip: 3 lines at height 30 and
  // skip 32 take 94.
  const int height = fontHeight + lineSkip * static_cast<int>(ranges.size() - 1);

  // The advance of all characters as if on one line, without line breaks or kerning.
  float advance = 0;
  for (const Char& c : chars) {
    int adv = 0;
    if (c.codePoint != '\n' &&
        TTF_GlyphMetrics32(font, c.codePoint, nullptr, nullptr, nullptr, nullptr, &adv) == 0)
      advance += static_cast<float>(adv);
  }
  img.totalAdvance = advance / scale;
  img.lineHeight = static_cast<float>(lineSkip) / scale;
  img.width = static_cast<int>(std::ceil(static_cast<float>(maxWidth) / scale));
  img.height = static_cast<int>(std::ceil(static_cast<float>(height) / scale));

  // With nothing to draw there is no surface and no texture, but the line metrics are still filled
  // in.
  SDL_Surface* canvas =
      maxWidth > 0 ? SDL_CreateRGBSurfaceWithFormat(0, maxWidth, height, 32, SDL_PIXELFORMAT_ARGB8888)
                   : nullptr;
  for (size_t n = 0; n < ranges.size(); ++n) {
    const int w = widths[n];
    const int x = request.align == HAlign::Left    ? 0
                  : request.align == HAlign::Right ? maxWidth - w
                                                   : (maxWidth - w) / 2;
    const int y = lineSkip * static_cast<int>(n);
    img.lines.push_back({static_cast<float>(x) / scale, static_cast<float>(y) / scale,
                         static_cast<float>(w) / scale, static_cast<float>(fontHeight) / scale,
                         static_cast<int>(ranges[n].first),
                         static_cast<int>(ranges[n].end - ranges[n].first)});
    if (!canvas || w == 0) continue;
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, layout.Sub(ranges[n].first, ranges[n].end).c_str(),
                                               SDL_Color{255, 255, 255, 255});
    if (!line) continue;
    // Copies colour and alpha as they are. Blending onto the transparent canvas would darken the
    // soft edges: white at half alpha would turn grey.
    SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
    SDL_Rect dst{x, y, line->w, line->h};
    SDL_BlitSurface(line, nullptr, canvas, &dst);
    SDL_FreeSurface(line);
  }
  if (canvas) {
    SDL_Texture* t = registry_.Create(nullptr, canvas->w, canvas->h);
    if (t) {
      // Uploaded separately because a surface's pitch may exceed width * 4, which Create assumes.
      SDL_UpdateTexture(t, nullptr, canvas->pixels, canvas->pitch);
      // The registry writes through this pointer, so the entry must stay where it is until its
      // texture is removed.
      img.texture = registry_.Add(t, &entry->lastUse);
    }
    SDL_FreeSurface(canvas);
  }
  return entry;
}

void TextRenderer::Drop(std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash>::iterator it) {
  // Removed first, as the registry still points into the entry that the erase frees.
  registry_.Remove(it->second->image.texture);
  cache_.erase(it);
}

void TextRenderer::Age(uint64_t frame) {
  for (auto it = cache_.begin(); it != cache_.end();) {
    auto next = std::next(it);
    // Adding on the left avoids unsigned underflow in early frames. An entry last used in frame
    // 100 survives frame 700 and goes in 701.
    if (it->second->lastUse + kIdleFrames < frame) Drop(it);
    it = next;
  }
  if (cache_.size() <= kMaxEntries) return;
  std::vector<uint64_t> uses;
  for (auto& [k, e] : cache_) uses.push_back(e->lastUse);
  // Partly sorts to find the age limit: with 770 entries and room for 768, the cutoff is the
  // third-oldest use and at most two entries go.
  std::nth_element(uses.begin(), uses.begin() + static_cast<long>(cache_.size() - kMaxEntries), uses.end());
  const uint64_t cutoff = uses[cache_.size() - kMaxEntries];
  for (auto it = cache_.begin(); it != cache_.end();) {
    auto next = std::next(it);
    // Entries used exactly at the cutoff stay, so the cache can remain above the limit when many
    // share one frame.
    if (it->second->lastUse < cutoff) Drop(it);
    it = next;
  }
}

}  // namespace tw::sdl
