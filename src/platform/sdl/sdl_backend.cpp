// The SDL2 window and its headless twin (dummy video driver, software renderer).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/backend.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/late_library.h"
#include "platform/sdl/shapes.h"
#include "platform/sdl/text.h"
#include "platform/sdl/textures.h"

namespace tw {
namespace {

// RenderVertex goes to SDL_RenderGeometryRaw as it is: one stride for position, colour and uv.
static_assert(sizeof(RenderVertex) == 20 && offsetof(RenderVertex, u) == 8 &&
              offsetof(RenderVertex, r) == 16);
// Draw passes the address of a vertex's r as an SDL_Color, so that type must be the four bytes
// that fill offsets 16 to 19 of the vertex.
static_assert(sizeof(SDL_Color) == 4);

// SDL_image (with its codecs) is opened when a picture file is first read or a screenshot saved:
// the game draws from fonts and shapes, so most runs never need it.
// clang-format off
#define TW_IMAGE_FUNCTIONS(X) X(Init) X(Quit) X(Load) X(SavePNG)
// clang-format on

struct ImageApi {
// decltype does not evaluate its operand, so each pointer gets the exact signature of its function
// without the program linking against SDL_image.
#define TW_IMAGE_MEMBER(name) decltype(&::IMG_##name) name = nullptr;
  TW_IMAGE_FUNCTIONS(TW_IMAGE_MEMBER)
#undef TW_IMAGE_MEMBER
};

// Shared by all backends in the process. Its pointers are null until LoadImageLibrary has
// succeeded, so code calls StartImages before using them.
ImageApi g_image;

// Opens the library and finds its functions, once; false (and `error` says why) when that fails.
// Each backend then starts and quits it.
bool LoadImageLibrary(std::string& error) {
#define TW_IMAGE_NAME(name) "IMG_" #name,
  // Built from the same list as the members of ImageApi. OpenLateOnce copies the found addresses
  // by position, so the two orders must agree.
  static const char* const names[] = {TW_IMAGE_FUNCTIONS(TW_IMAGE_NAME)};
#undef TW_IMAGE_NAME
  return sdl::OpenLateOnce(TW_IMAGE_SONAME, names, g_image, error);
}

constexpr int kEmojiFontSize = 109;  // the colour font's only bitmap size
// An upper bound for the page side; Start lowers it when the renderer's largest texture is
// smaller.
constexpr int kAtlasPage = 2048;

// Clamps before scaling so that out-of-range colours cannot wrap around in the byte; 0.5 gives
// 127.5, which rounds to 128.
uint8_t To8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

// Six hex digits at most keep cp below 2^24, so the sum cannot overflow. Leading zeros count
// towards the six: "01F34E" parses, "001F34E" does not. Surrogates and values above 10FFFF are
// refused, as they are not characters.
std::optional<uint32_t> ParseCodePoint(std::string_view hex) {
  if (hex.empty() || hex.size() > 6) return std::nullopt;
  uint32_t cp = 0;
  for (char c : hex) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    cp = cp * 16 + static_cast<uint32_t>(d);
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// ARGB8888 copy of a surface's pixels, optionally centred on a larger transparent canvas.
std::vector<uint32_t> ArgbPixels(SDL_Surface* src, int width, int height) {
  std::vector<uint32_t> out;
  // The conversion fixes the pixel layout whatever the source format was. When it fails the result
  // stays empty, which Place turns into "no picture".
  SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!s) return out;
  out.assign(static_cast<size_t>(width) * height, 0);
  // The canvas must be at least as large as the surface, or the offsets go negative and the copy
  // leaves the buffer. A 136x128 glyph on a 136x136 canvas gets ox = 0 and oy = 4.
  const int ox = (width - s->w) / 2, oy = (height - s->h) / 2;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // The pitch counts bytes and may include padding after the row, so rows are found by byte
    // address and not by multiplying the width.
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    std::copy(row, row + s->w, out.begin() + static_cast<ptrdiff_t>((y + oy) * width + ox));
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return out;
}

// Start must succeed before anything else is called. A frame then runs BeginFrame, DrawTriangles
// as often as needed, EndFrame; each draw goes to the renderer and into current_ at once, and
// ReadFrame replays the last finished record.
class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override;
  bool Start(const BackendOptions& options);
  void SetWindowIcon();

  const SpriteFrame* GetSprite(std::string_view name) override;
  const TextImage* GetText(const TextRequest& request) override;
  void BeginFrame(Color clear) override;
  void DrawTriangles(int texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                     int indexCount) override;
  void EndFrame() override;
  bool SaveScreenshot(const std::string& path) override;
  bool ReadFrame(int& width, int& height, std::vector<uint8_t>& rgba) override;
  Vec2 ScreenSize() const override {
    return {static_cast<float>(options_.width), static_cast<float>(options_.height)};
  }
  void PollEvents(std::vector<InputEvent>& out) override;
  void SetTextInput(bool on) override {
    if (on)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  // The counters are subtracted as integers before the conversion to double, so a large counter
  // value costs no precision.
  double Seconds() const override {
    return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) * counterPeriod_;
  }

 private:
  // What was drawn, kept so that a screenshot can be replayed at the logical size.
  struct FrameRecord {
    // Offsets and not pointers, because the frame's vectors move as they grow. The index values
    // themselves stay relative to the call's own first vertex.
    struct Call {
      int texture, firstVertex, vertexCount, firstIndex, indexCount;
    };
    Color clear;
    std::vector<RenderVertex> vertices;
    std::vector<int> indices;
    std::vector<Call> calls;
    // Clearing the vectors keeps their capacity, so later frames of similar size reuse the memory.
    void Clear(Color c) {
      clear = c;
      vertices.clear();
      indices.clear();
      calls.clear();
    }
  };

  std::optional<SpriteFrame> LoadEmoji(uint32_t codePoint);
  std::optional<SpriteFrame> LoadFile(std::string_view name);
  std::optional<SpriteFrame> Place(const std::vector<uint32_t>& pixels, int width, int height, bool atlas);
  void Draw(int texture, const RenderVertex* vertices, int vertexCount, const int* indices, int indexCount);

  BackendOptions options_;
  // Each flag is set right after its subsystem has started, so the destructor undoes exactly what
  // was begun, also when Start gave up halfway.
  bool videoStarted_ = false, ttfStarted_ = false, imagesStarted_ = false;
  // Opens SDL_image for this backend when a picture file or a screenshot first needs it.
  bool StartImages(std::string& error);
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // The atlas and the text renderer are both built on this registry, so it is created before them
  // and released after them.
  std::unique_ptr<sdl::TextureRegistry> registry_;
  std::unique_ptr<sdl::Atlas> atlas_;
  std::unique_ptr<sdl::TextRenderer> text_;
  // An empty optional remembers a name that could not be loaded, so the failure is not repeated on
  // each request. std::less<> lets GetSprite look up a string_view without building a string.
  std::map<std::string, std::optional<SpriteFrame>, std::less<>> sprites_;
  TTF_Font* emojiFont_ = nullptr;
  bool emojiTried_ = false;
  // Made by the first ReadFrame and kept for later ones; its size is the logical size, which does
  // not change after Start.
  SDL_Texture* captureTarget_ = nullptr;
  uint64_t frame_ = 0;
  // Stays 1 in headless runs, since BeginFrame measures the output only for a real window.
  float textScale_ = 1;
  bool paused_ = false;
  Uint64 startCounter_ = 0;
  double counterPeriod_ = 0;
  // current_ collects the frame being drawn; finished_ holds the one last presented.
  FrameRecord current_, finished_;
  // Scratch space for Draw, a member so that its memory is reused between calls.
  std::vector<RenderVertex> scaled_;
};

// Tears down in reverse order of dependence: users of the registry, then the registry, then the
// renderer that owns the textures, then the window. The font must be closed before TTF_Quit, and
// the libraries stop before the video subsystem.
SdlBackend::~SdlBackend() {
  text_.reset();
  atlas_.reset();
  if (captureTarget_) SDL_DestroyTexture(captureTarget_);
  registry_.reset();
  if (emojiFont_) TTF_CloseFont(emojiFont_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (imagesStarted_) g_image.Quit();
  if (ttfStarted_) TTF_Quit();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
}

// Returns false at the first step that fails and cleans up nothing itself; the destructor does
// that from the flags and pointers set so far.
bool SdlBackend::Start(const BackendOptions& options) {
  options_ = options;
  if (options.headless) {
    // Headless means no display and no speakers; an explicit choice in the environment still wins.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  // SDL reads this hint when a texture is created, so it has to be set before the first one is
  // made.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    Log::Error(std::string("cannot start SDL video: ") + SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  if (TTF_Init() != 0) {
    Log::Error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
    return false;
  }
  ttfStarted_ = true;

  // Headless, nothing looks at the window: pictures are saved from a target made for the purpose
  // (ReadFrame), so the window's own frame buffer is the smallest there is.
  int w = options.headless ? 1 : options.width, h = options.headless ? 1 : options.height;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!options.headless) {
    // A phone-shaped window that fits the desktop; the renderer letterboxes whatever size it gets.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      // The 1.0 keeps the window from growing beyond the requested size, and one factor for both
      // sides keeps its proportions. For 720x1280 on a usable area of 1920x1080, s = 0.92 * 1080 /
      // 1280 = 0.776, which gives 558x993.
      double s = std::min({1.0, 0.92 * usable.h / h, 0.92 * usable.w / w});
      w = std::max(1, static_cast<int>(w * s));
      h = std::max(1, static_cast<int>(h * s));
    }
    flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  }
  window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    Log::Error(std::string("cannot create window: ") + SDL_GetError());
    return false;
  }
  if (!options.headless) {
    SDL_SetWindowMinimumSize(window_, options.width / 4, options.height / 4);
    SetWindowIcon();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  // Serves two cases: headless, where no renderer has been tried yet, and a desktop where the
  // accelerated one could not be created.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    Log::Error(std::string("cannot create renderer: ") + SDL_GetError());
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, options.width, options.height);
  // Typed text only reaches the game while one of its text fields has the focus.
  SDL_StopTextInput();
  // Triangles without a texture take their blend mode from the renderer; without this line
  // translucent ones would overwrite what lies beneath.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  int page = kAtlasPage;
  // A reported maximum of 0 means that the renderer states no limit, and the page keeps its 2048.
  // A limit of 1024 in either direction gives a page of 1024.
  if (info.max_texture_width > 0) page = std::min({page, info.max_texture_width, info.max_texture_height});
  registry_ = std::make_unique<sdl::TextureRegistry>(renderer_);
  atlas_ = std::make_unique<sdl::Atlas>(*registry_, page);
  text_ = std::make_unique<sdl::TextRenderer>(*registry_);

  for (sdl::ShapeImage& shape : sdl::Shapes()) {
    // Into the atlas as pictures it draws when their page is made; on their own only if too big.
    std::optional<SpriteFrame> frame;
    if (SpriteFrame placed; atlas_->Add(shape.width, shape.height, shape.draw, placed))
      frame = placed;
    else
      frame = Place(shape.draw(), shape.width, shape.height, false);
    if (frame) {
      frame->borderLeft = shape.borderLeft;
      frame->borderRight = shape.borderRight;
      frame->borderTop = shape.borderTop;
      frame->borderBottom = shape.borderBottom;
    }
    // Stored even when placing failed, so GetSprite finds an entry and returns null for it.
    sprites_["shape/" + shape.name] = frame;
  }
  // The clock starts after the slow set-up work, so Seconds counts from the end of Start.
  startCounter_ = SDL_GetPerformanceCounter();
  counterPeriod_ = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  // Gives ReadFrame a valid record before the first EndFrame: it then yields a plain black
  // picture.
  current_.Clear(Color::Black());
  finished_.Clear(Color::Black());
  return true;
}

// Tries the shared atlas if asked to, and falls back to a texture of the picture's own when the
// atlas does not take it. Empty pixels, as ArgbPixels returns on failure, give no frame.
std::optional<SpriteFrame> SdlBackend::Place(const std::vector<uint32_t>& pixels, int width, int height,
                                             bool atlas) {
  if (pixels.empty()) return std::nullopt;
  SpriteFrame frame;
  if (atlas && atlas_->Add(pixels.data(), width, height, frame)) return frame;
  SDL_Texture* t = registry_->Create(pixels.data(), width, height);
  if (!t) return std::nullopt;
  frame.texture = registry_->Add(t);
  frame.width = width;
  frame.height = height;
  return frame;
}

// Null means that there is no such picture. A returned pointer stays valid as long as the backend,
// because map nodes do not move and entries are not erased.
const SpriteFrame* SdlBackend::GetSprite(std::string_view name) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    std::optional<SpriteFrame> frame;
    if (name.starts_with("emoji/")) {
      // "emoji/1f34e" and "emoji/01F34E" share the entry of "emoji/1F34E".
      std::optional<uint32_t> cp = ParseCodePoint(name.substr(6));
      char canonical[16];
      std::snprintf(canonical, sizeof canonical, "emoji/%X", cp.value_or(0));
      // Recurses one level at most, since the canonical name equals itself on the second call. The
      // other spelling gets no entry of its own, so one emoji is not rendered twice.
      if (cp && name != canonical) return GetSprite(canonical);
      if (cp) frame = LoadEmoji(*cp);
    } else if (!name.starts_with("shape/")) {
      frame = LoadFile(name);
    }
    // Malformed emoji names and unknown "shape/" names arrive here with an empty frame and are
    // remembered as missing.
    it = sprites_.emplace(std::string(name), frame).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<SpriteFrame> SdlBackend::LoadEmoji(uint32_t codePoint) {
  if (!emojiTried_) {
    // Set before the attempt, so that a missing font is searched for and logged once and not for
    // each emoji.
    emojiTried_ = true;
    std::string file = sdl::FindFontFile("emoji");
    if (!file.empty()) emojiFont_ = TTF_OpenFont(file.c_str(), kEmojiFontSize);
    if (!emojiFont_)
      Log::Error("cannot open the colour emoji font" + (file.empty() ? std::string() : " " + file));
  }
  // Without this check a character the font lacks could be drawn as the font's placeholder glyph
  // and not reported as missing.
  if (!emojiFont_ || !TTF_GlyphIsProvided32(emojiFont_, codePoint)) return std::nullopt;
  SDL_Surface* glyph = TTF_RenderGlyph32_Blended(emojiFont_, codePoint, SDL_Color{255, 255, 255, 255});
  if (!glyph) return std::nullopt;
  // Square pictures, so that a tile can show any emoji without distortion.
  const int side = std::max(glyph->w, glyph->h);
  std::vector<uint32_t> pixels = ArgbPixels(glyph, side, side);
  SDL_FreeSurface(glyph);
  return Place(pixels, side, side, true);
}

// The window's own icon (the desktop's launcher has its own copies); a window without one is no fault.
void SdlBackend::SetWindowIcon() {
  const std::string path = Resources::PathOf("icon.png");
  if (std::string why; path.empty() || !StartImages(why)) return;
  if (SDL_Surface* icon = g_image.Load(path.c_str())) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
}

// The library is loaded once per process, but Init and Quit are paired per backend. The flag is
// set only on success, so a failed load is tried again at the next call.
bool SdlBackend::StartImages(std::string& error) {
  if (imagesStarted_) return true;
  if (!LoadImageLibrary(error)) return false;
  g_image.Init(IMG_INIT_PNG);
  imagesStarted_ = true;
  return true;
}

std::optional<SpriteFrame> SdlBackend::LoadFile(std::string_view name) {
  // PathOf refuses absolute names and ".." parts, so a picture name cannot leave the data folder.
  std::string path = Resources::PathOf(name);
  if (path.empty()) return std::nullopt;
  if (std::string why; !StartImages(why)) {
    Log::Error("cannot load picture " + std::string(name) + ": no picture decoder: " + why);
    return std::nullopt;
  }
  SDL_Surface* image = g_image.Load(path.c_str());
  if (!image) {
    Log::Error("cannot load picture " + std::string(name) + ": " + IMG_GetError());
    return std::nullopt;
  }
  std::vector<uint32_t> pixels = ArgbPixels(image, image->w, image->h);
  // The size is needed after the surface is freed, so it is copied out first.
  const int w = image->w, h = image->h;
  SDL_FreeSurface(image);
  return Place(pixels, w, h, false);
}

// The scale is the one measured by the latest BeginFrame, so a resized window affects text from
// the next frame on.
const TextImage* SdlBackend::GetText(const TextRequest& request) {
  return text_->Get(request, textScale_, frame_);
}

void SdlBackend::BeginFrame(Color clear) {
  ++frame_;
  if (frame_ % 60 == 0) text_->Age(frame_);
  if (!options_.headless) {
    // Text is rasterised at the window's real pixel density (steps of 1/4, never below 1).
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // The smaller ratio is the one the letterboxed picture is shown at. An output of 1152x2048 for
    // a logical 720x1280 gives 1.6; 1.6 * 4 = 6.4 rounds to 6, so the scale is 1.5.
    float s = std::min(static_cast<float>(ow) / options_.width, static_cast<float>(oh) / options_.height);
    textScale_ = std::max(1.f, std::round(s * 4) / 4);
  }
  SDL_SetRenderDrawColor(renderer_, To8(clear.r), To8(clear.g), To8(clear.b), To8(clear.a));
  // Clearing ignores the viewport, so the letterbox bars take the clear colour as well.
  SDL_RenderClear(renderer_);
  current_.Clear(clear);
}

// Draws without recording. DrawTriangles and ReadFrame share it, and a replay therefore leaves the
// frame records as they were.
void SdlBackend::Draw(int texture, const RenderVertex* v, int vertexCount, const int* indices,
                      int indexCount) {
  SDL_Texture* t = nullptr;
  float vScale = 1;
  // A negative number means plain coloured triangles. A number the registry does not find drops
  // the whole call.
  if (texture >= 0 && !(t = registry_->Find(texture, frame_, &vScale))) return;
  if (vScale != 1) {
    // An atlas page not yet at full height: v times a power of two, exact in floating point.
    scaled_.assign(v, v + vertexCount);
    // Works on a copy, because v may point into finished_. The record must keep the unscaled
    // coordinates so that a replay can apply whatever scale the page has by then.
    for (RenderVertex& s : scaled_) s.v *= vScale;
    v = scaled_.data();
  }
  SDL_RenderGeometryRaw(renderer_, t, &v->x, sizeof(RenderVertex), reinterpret_cast<const SDL_Color*>(&v->r),
                        sizeof(RenderVertex), &v->u, sizeof(RenderVertex), vertexCount, indices, indexCount,
                        sizeof(int));
}

void SdlBackend::DrawTriangles(int texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
  if (!vertices || vertexCount <= 0 || indexCount < 0 || (indexCount > 0 && !indices)) return;
  // With no indices SDL takes the vertices three by three in order, which requires a null pointer
  // and not just a count of zero.
  if (indexCount == 0) indices = nullptr;
  // The offsets are taken before the data is appended: after a first call with 4 vertices and 6
  // indices, the second gets firstVertex 4 and firstIndex 6.
  current_.calls.push_back({texture, static_cast<int>(current_.vertices.size()), vertexCount,
                            static_cast<int>(current_.indices.size()), indexCount});
  current_.vertices.insert(current_.vertices.end(), vertices, vertices + vertexCount);
  if (indices) current_.indices.insert(current_.indices.end(), indices, indices + indexCount);
  Draw(texture, vertices, vertexCount, indices, indexCount);
}

void SdlBackend::EndFrame() {
  SDL_RenderPresent(renderer_);
  // Swapping avoids a copy. current_ now holds the older frame, which the next BeginFrame clears.
  std::swap(current_, finished_);
}

// Draws the finished frame again at the logical size, so the result does not depend on the
// window's size and works with the headless 1x1 window. On success rgba holds width * height * 4
// bytes, top row first.
bool SdlBackend::ReadFrame(int& width, int& height, std::vector<uint8_t>& rgba) {
  width = options_.width;
  height = options_.height;
  if (!captureTarget_) {
    captureTarget_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!captureTarget_) {
      Log::Error(std::string("cannot create screenshot target: ") + SDL_GetError());
      return false;
    }
  }
  // Remembered so that drawing goes on where it was; it is restored whether or not the pixels
  // could be read.
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, captureTarget_);
  const Color c = finished_.clear;
  SDL_SetRenderDrawColor(renderer_, To8(c.r), To8(c.g), To8(c.b), To8(c.a));
  SDL_RenderClear(renderer_);
  // Replayed in the original order, because blending depends on it. Calls without indices pass
  // null: their firstIndex may equal the size of the index vector, where no element exists.
  for (const FrameRecord::Call& call : finished_.calls)
    Draw(call.texture, &finished_.vertices[static_cast<size_t>(call.firstVertex)], call.vertexCount,
         call.indexCount ? &finished_.indices[static_cast<size_t>(call.firstIndex)] : nullptr,
         call.indexCount);
  rgba.resize(static_cast<size_t>(width) * height * 4);
  // Must run while the capture target is still bound, since SDL reads from the current target.
  // RGBA32 means the byte order R, G, B, A on any machine.
  int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
  SDL_SetRenderTarget(renderer_, previous);
  if (rc != 0) Log::Error(std::string("cannot read the frame: ") + SDL_GetError());
  return rc == 0;
}

bool SdlBackend::SaveScreenshot(const std::string& path) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  if (!ReadFrame(w, h, rgba)) return false;
  // This surface borrows the memory of rgba and does not copy it, so the vector must outlive it.
  SDL_Surface* frame =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  // RGB24 has no alpha channel, so the saved picture is opaque whatever alpha the frame ended
  // with.
  SDL_Surface* rgb = frame ? SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
  std::string why;
  // The chain stops at the first failure. why is filled when the library could not be opened; for
  // the other failures the message comes from SDL's last error.
  bool ok = rgb && StartImages(why) && g_image.SavePNG(rgb, path.c_str()) == 0;
  if (!ok) Log::Error("cannot save screenshot " + path + ": " + (why.empty() ? IMG_GetError() : why));
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(frame);
  return ok;
}

// Empties SDL's queue and appends to out without clearing it; clearing is up to the caller.
void SdlBackend::PollEvents(std::vector<InputEvent>& out) {
  using T = InputEvent::Type;
  auto push = [&out](T type, Vec2 pos = {}, int key = 0) { out.push_back({type, pos, key}); };
  // Minimising the window and moving the app to the background can both report the same pause.
  // Only a change of state is passed on, so Pause and Resume alternate.
  auto pause = [&](bool pausing) {
    if (paused_ == pausing) return;
    paused_ = pausing;
    push(pausing ? T::Pause : T::Resume);
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        push(T::Quit);
        break;
      // With a logical size set, SDL already reports mouse positions in logical pixels, and
      // touches arrive as mouse events too.
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          push(e.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown : T::PointerUp,
               {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
      case SDL_MOUSEMOTION:
        push(T::PointerMove, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
      case SDL_TEXTINPUT:
        out.push_back({T::TextInput, {}, 0, e.text.text});
        break;
      case SDL_KEYDOWN:
        // Held Backspace keeps deleting; other keys count once.
        if (e.key.repeat && e.key.keysym.sym != SDLK_BACKSPACE) break;
        // The Android back key is reported as 27, the code of Escape. Other keys pass only as
        // codes 1 to 127; arrows and function keys have SDL codes far above that and are dropped.
        if (e.key.keysym.sym == SDLK_AC_BACK)
          push(T::Key, {}, 27);
        else if (e.key.keysym.sym > 0 && e.key.keysym.sym < 128)
          push(T::Key, {}, e.key.keysym.sym);
        break;
      case SDL_WINDOWEVENT:
        // Losing the focus is reported but does not pause; minimising does.
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            push(T::FocusGained);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            push(T::FocusLost);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            pause(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            pause(false);
            break;
          default:
            break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        pause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        pause(false);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// On failure the half-started backend is destroyed here, and its destructor releases whatever
// Start had acquired.
std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Start(options)) return nullptr;
  return backend;
}

}  // namespace tw
