// The SDL back end, headless: sprites, emoji, text layout, screenshots, input events and sound.
#include <SDL2/SDL.h>  // only to inject input events
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/backend.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/sound.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Each call builds a separate back end, destroyed when the caller's pointer goes out of scope, so
// textures and cached text don't carry over between cases. Callers assert that it isn't null
// before using it.
std::unique_ptr<Backend> Headless() {
  BackendOptions options;
  options.headless = true;
  return CreateSdlBackend(options);
}

// Corners run clockwise from the top left, y down, all in one colour. Without `uv` the quad spans
// the whole texture, 0 to 1. A texture of -1 draws the plain vertex colour.
void Quad(Backend& b, int texture, float x0, float y0, float x1, float y1, std::array<uint8_t, 4> c,
          const SpriteFrame* uv = nullptr) {
  float u0 = uv ? uv->u0 : 0, v0 = uv ? uv->v0 : 0, u1 = uv ? uv->u1 : 1, v1 = uv ? uv->v1 : 1;
  RenderVertex v[4] = {{x0, y0, u0, v0, c[0], c[1], c[2], c[3]},
                       {x1, y0, u1, v0, c[0], c[1], c[2], c[3]},
                       {x1, y1, u1, v1, c[0], c[1], c[2], c[3]},
                       {x0, y1, u0, v1, c[0], c[1], c[2], c[3]}};
  // Two triangles share the diagonal from corner 0 to corner 2.
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  b.DrawTriangles(texture, v, 4, idx, 6);
}

// A copy of the screen's pixels: rows from the top, four bytes a pixel, no padding between rows.
// `At` checks no bounds, so x and y must lie inside the frame. At width 720, pixel (50, 50) starts
// at byte (50 * 720 + 50) * 4 = 144200.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::array<int, 4> At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

// ASSERT_TRUE only works in a function returning void, so a failed read is recorded with
// EXPECT_TRUE and the frame is still returned.
Frame Read(Backend& b) {
  Frame f;
  EXPECT_TRUE(b.ReadFrame(f.width, f.height, f.rgba));
  return f;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The process id keeps parallel test runs apart, and clearing the folder first drops leftovers
// from an earlier process with the same id. The caller removes the folder when done.
fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("tw_sdl_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(SdlBackend, StartsHeadlessWithEveryShapeInOneAtlas) {
  auto b = Headless();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ScreenSize(), Vec2(720, 1280));
  const char* shapes[] = {
      "rect", "round_rect_small", "round_rect",  "round_rect_large", "round_frame", "circle", "ring", "glow",
      "star", "tile_face",        "tile_shadow", "gradient_v",       "triangle",    "check",  "cross"};
  const char* nineSlice[] = {"round_rect_small", "round_rect", "round_rect_large",
                             "round_frame",      "tile_face",  "tile_shadow"};
  const SpriteFrame* rect = b->GetSprite("shape/rect");
  ASSERT_NE(rect, nullptr);
  for (const char* name : shapes) {
    SCOPED_TRACE(name);
    const SpriteFrame* f = b->GetSprite(std::string("shape/") + name);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->width, 0);
    EXPECT_GT(f->height, 0);
    // Sharing one texture lets different shapes be drawn without switching textures.
    EXPECT_EQ(f->texture, rect->texture);
    EXPECT_TRUE(f->u0 >= 0 && f->u0 < f->u1 && f->u1 <= 1 && f->v0 >= 0 && f->v0 < f->v1 && f->v1 <= 1);
  }
  for (const char* name : nineSlice) {
    SCOPED_TRACE(name);
    const SpriteFrame* f = b->GetSprite(std::string("shape/") + name);
    EXPECT_GT(f->borderLeft, 0);
    // Strictly less: the borders must leave at least some middle to stretch, across and down.
    EXPECT_LT(f->borderLeft + f->borderRight, f->width);
    EXPECT_LT(f->borderTop + f->borderBottom, f->height);
  }
}

// The names cover an unknown shape, an emoji without digits or with non-hex ones, 110000 (one past
// the last Unicode code point), a surrogate, a private-use code point, paths that climb out of the
// data folder or start at the root, and a picture that isn't there. Each must give null.
TEST(SdlBackend, RefusesUnknownAndUnsafeSpriteNames) {
  auto b = Headless();
  ASSERT_NE(b, nullptr);
  const char* names[] = {"shape/nope",          "emoji/",      "emoji/xyz",
                         "emoji/110000",        "emoji/D800",  "emoji/E000",
                         "../CMakeLists.txt",   "/etc/passwd", "pictures/../../CMakeLists.txt",
                         "pictures/missing.png"};
  for (const char* name : names) EXPECT_EQ(b->GetSprite(name), nullptr) << name;
}

TEST(SdlBackend, EmojiRendersInColour) {
  auto b = Headless();
  ASSERT_NE(b, nullptr);
  const SpriteFrame* apple = b->GetSprite("emoji/1F34E");
  ASSERT_NE(apple, nullptr);
  // Hex digits match in either case, and both spellings must lead to the same cached frame, not to
  // a second copy in the atlas.
  EXPECT_EQ(apple, b->GetSprite("emoji/1f34e"));
  EXPECT_EQ(apple->width, apple->height);
  EXPECT_EQ(apple->texture, b->GetSprite("shape/tile_face")->texture);
  b->BeginFrame(Color{0.5f, 0.5f, 0.5f, 1});
  Quad(*b, apple->texture, 100, 100, 300, 300, {255, 255, 255, 255}, apple);
  b->EndFrame();
  Frame f = Read(*b);
  int coloured = 0;
  for (int y = 100; y < 300; ++y)
    for (int x = 100; x < 300; ++x) {
      auto p = f.At(x, y);
      // Grey has equal channels and a spread of 0, so neither the background nor a monochrome
      // glyph counts. The quad has 200 * 200 = 40000 pixels; more than an eighth must be clearly
      // coloured.
      coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
    }
  EXPECT_GT(coloured, 5000);
  // Outside the quad the clear colour shows: 0.5 * 255 = 127.5, stored as 128.
  EXPECT_EQ(f.At(50, 50), (std::array<int, 4>{128, 128, 128, 255}));
}

// The shared atlas page starts low and grows as pictures arrive: what was drawn before still draws
// the same pixels afterwards, from the same page.
TEST(SdlBackend, AtlasPageGrowsWithoutChangingWhatItHolds) {
  auto b = Headless();
  ASSERT_NE(b, nullptr);
  const SpriteFrame* apple = b->GetSprite("emoji/1F34E");
  ASSERT_NE(apple, nullptr);
  // The apple's frame is the pointer fetched before the page grows, while the tile is looked up on
  // each call. The old pointer must therefore stay valid and still select the same pixels once the
  // page is taller.
  auto draw = [&] {
    b->BeginFrame(Color{0.5f, 0.5f, 0.5f, 1});
    Quad(*b, apple->texture, 100, 100, 300, 300, {255, 255, 255, 255}, apple);
    Quad(*b, b->GetSprite("shape/tile_face")->texture, 400, 100, 600, 300, {255, 255, 255, 255},
         b->GetSprite("shape/tile_face"));
    b->EndFrame();
    return Read(*b).rgba;
  };
  std::vector<uint8_t> before = draw();
  // Forty more pictures of 109 pixels and their gutters fill shelves well past the first height.
  int placed = 0;
  // The range ends at 1F36C and takes in 1F34E, the apple already placed. The check below asks for
  // more than 30 of the 40, leaving room for code points that give no picture or land on another
  // page.
  for (uint32_t cp = 0x1F345; cp < 0x1F345 + 40; ++cp) {
    char name[32];
    std::snprintf(name, sizeof name, "emoji/%X", cp);
    if (const SpriteFrame* f = b->GetSprite(name)) placed += f->texture == apple->texture;
  }
  EXPECT_GT(placed, 30);
  // Compares the whole screen byte for byte, so a shift of even one texel at a sprite's edge
  // fails.
  EXPECT_EQ(draw(), before);
}

TEST(SdlBackend, LoadsPicturesFromTheDataFolder) {
  // The data folder is a process-wide setting, so it is put back for the cases that follow.
  const std::string oldDir = Resources::DataDir();
  fs::path dir = TempDir("pictures");
  fs::create_directories(dir / "pictures");
  {
    // The back end's own screenshot serves as the picture, which fixes the expected size at 720 x
    // 1280. The inner scope destroys the back end before the folder is deleted.
    auto b = Headless();
    ASSERT_NE(b, nullptr);
    b->BeginFrame(Color::White());
    b->EndFrame();
    ASSERT_TRUE(b->SaveScreenshot((dir / "pictures" / "shot.png").string()));
    Resources::SetDataDir(dir.string());
    const SpriteFrame* f = b->GetSprite("pictures/shot.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 720);
    EXPECT_EQ(f->height, 1280);
    EXPECT_EQ(f, b->GetSprite("pictures/shot.png"));
  }
  Resources::SetDataDir(oldDir);
  fs::remove_all(dir);
}

TEST(SdlBackend, TextLinesAndMetrics) {
  auto b = Headless();
  ASSERT_NE(b, nullptr);
  // Size is fixed at 32. A wrap of 0 means no wrapping, so only explicit newlines break the text.
  auto text = [&](std::string s, int wrap = 0, HAlign align = HAlign::Center, std::string font = "regular") {
    const TextImage* t = b->GetText({std::move(s), std::move(font), 32, wrap, align});
    EXPECT_NE(t, nullptr);
    return t;
  };

  const TextImage* one = text("Hello wonderful");
  ASSERT_EQ(one->lines.size(), 1u);
  EXPECT_GE(one->texture, 0);
  EXPECT_EQ(one->lines[0].charCount, 15);
  EXPECT_GT(one->lineHeight, 32);
  EXPECT_LT(one->lineHeight, 48);
  EXPECT_NEAR(one->totalAdvance, one->lines[0].width, 4);
  EXPECT_NEAR(one->width, one->lines[0].width, 1);
  // The same request returns the same image, not a new layout.
  EXPECT_EQ(one, text("Hello wonderful"));
  EXPECT_GT(text("Hello wonderful", 0, HAlign::Center, "bold")->width, one->width);

  // Measured from the first text, so the break falls after the second word whatever the font's
  // exact widths: "Hello wonderful" fits with 4 to spare, and " world" doesn't.
  const int wrap = static_cast<int>(one->lines[0].width) + 4;
  const TextImage* two = text("Hello wonderful world", wrap);
  ASSERT_EQ(two->lines.size(), 2u);
  EXPECT_EQ(two->lines[0].firstChar, 0);
  EXPECT_EQ(two->lines[0].charCount, 15);
  // Positions count in the source string. The first line holds characters 0 to 14, the space at 15
  // belongs to neither line, and "world" starts at 16.
  EXPECT_EQ(two->lines[1].firstChar, 16);
  EXPECT_EQ(two->lines[1].charCount, 5);
  EXPECT_FLOAT_EQ(two->lines[1].y, two->lineHeight);
  EXPECT_NEAR(two->lines[1].x, (two->width - two->lines[1].width) / 2, 1);
  EXPECT_GT(two->height, 2 * two->lineHeight - 8);
  EXPECT_GT(two->totalAdvance, two->width);

  // Explicit breaks, right alignment, a word wider than the wrap, UTF-8 and broken UTF-8.
  const TextImage* right = text("Hi\nHello there", 0, HAlign::Right);
  ASSERT_EQ(right->lines.size(), 2u);
  // The newline has a position too: H is 0, i is 1, the break is 2, so the second line starts at
  // 3.
  EXPECT_EQ(right->lines[1].firstChar, 3);
  for (const auto& line : right->lines) EXPECT_NEAR(line.x + line.width, right->width, 1);

  const TextImage* split = text("Supercalifragilistic", 100, HAlign::Left);
  ASSERT_GE(split->lines.size(), 2u);
  // A word split inside loses no character, so each line must start exactly where the one before
  // ended, and the counts add up to the word's 20.
  int next = 0;
  for (const auto& line : split->lines) {
    EXPECT_EQ(line.firstChar, next);
    EXPECT_GT(line.charCount, 0);
    EXPECT_LE(line.width, 100);
    EXPECT_EQ(line.x, 0);
    next += line.charCount;
  }
  EXPECT_EQ(next, 20);

  // Counts are in characters, not bytes: these 10 characters take 13 bytes in UTF-8.
  EXPECT_EQ(text("Größe über")->lines[0].charCount, 10);
  // Each invalid byte counts as one character, so two of them plus "ab" make 4. The literal is
  // split because a and b are hex digits and would otherwise join the \xfe escape.
  EXPECT_EQ(text("\xff\xfe"
                 "ab")
                ->lines[0]
                .charCount,
            4);
  // Empty text still has one line, so code reading `lines[0]` needs no special case.
  const TextImage* empty = text("");
  ASSERT_EQ(empty->lines.size(), 1u);
  EXPECT_EQ(empty->lines[0].charCount, 0);
  EXPECT_EQ(empty->width, 0);
}

TEST(SdlBackend, TextLivesWhileDrawnAndIsRemadeAfterIdling) {
  auto b = Headless();
  ASSERT_NE(b, nullptr);
  const TextRequest shown{"Shown", "regular", 32, 0, HAlign::Center},
      idle{"Idle", "bold", 32, 0, HAlign::Center};
  const TextImage* kept = b->GetText(shown);
  // Width and texture are copied out because the idle image is dropped during the loop, after
  // which a pointer to it couldn't be read.
  const float idleWidth = b->GetText(idle)->lines[0].width;
  const int idleTexture = b->GetText(idle)->texture;
  SpriteFrame whole;
  // Only `kept` is drawn, and GetText isn't called inside the loop, so drawing its texture alone
  // has to count as use.
  for (int frame = 0; frame < 800; ++frame) {
    b->BeginFrame(Color::Black());
    Quad(*b, kept->texture, 0, 0, static_cast<float>(kept->width), static_cast<float>(kept->height),
         {255, 255, 255, 255}, &whole);
    b->EndFrame();
  }
  EXPECT_EQ(b->GetText(shown), kept);
  const TextImage* again = b->GetText(idle);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->texture, idleTexture);  // dropped and made anew
  EXPECT_EQ(again->lines[0].width, idleWidth);
  b->BeginFrame(Color::Black());
  Quad(*b, again->texture, 0, 0, static_cast<float>(again->width), static_cast<float>(again->height),
       {255, 255, 255, 255}, &whole);
  b->EndFrame();
  Frame f = Read(*b);
  // Matching metrics don't prove there are pixels: drawing white text on black and counting the
  // bright ones shows that the remade texture was filled.
  int lit = 0;
  for (int y = 0; y < again->height; ++y)
    for (int x = 0; x < again->width; ++x) lit += f.At(x, y)[0] > 128;
  EXPECT_GT(lit, 100);
}

void DrawTestScene(Backend& b) {
  b.BeginFrame(Color::Rgb(0x1a334d));
  Quad(b, -1, 100, 100, 300, 300, {255, 0, 0, 255});
  RenderVertex tri[3] = {
      {400, 100, 0, 0, 0, 255, 0, 255}, {600, 100, 0, 0, 0, 255, 0, 255}, {400, 300, 0, 0, 0, 255, 0, 255}};
  // With no index list the vertices are taken in order, three to a triangle.
  b.DrawTriangles(-1, tri, 3, nullptr, 0);
  const SpriteFrame* rect = b.GetSprite("shape/rect");
  Quad(b, rect->texture, 400, 400, 600, 600, {0, 0, 255, 255}, rect);
  Quad(b, -1, 600, 1000, 700, 1100, {255, 255, 255, 128});
  const TextImage* t = b.GetText({"Tilewright", "bold", 48, 0, HAlign::Center});
  SpriteFrame whole;
  Quad(b, t->texture, 100, 800, 100 + t->width, 800 + t->height, {255, 255, 255, 255}, &whole);
  b.EndFrame();
}

// Each run starts a new back end, so equal files show that the output doesn't depend on state left
// by an earlier one. Pixels are probed in the first run only.
TEST(SdlBackend, ScreenshotsAreExactAndRepeatable) {
  fs::path dir = TempDir("shots");
  for (int run = 0; run < 2; ++run) {
    auto b = Headless();
    ASSERT_NE(b, nullptr);
    DrawTestScene(*b);
    ASSERT_TRUE(b->SaveScreenshot((dir / ("shot" + std::to_string(run) + ".png")).string()));
    if (run > 0) continue;
    Frame f = Read(*b);
    ASSERT_EQ(f.width, 720);
    ASSERT_EQ(f.height, 1280);
    struct Probe {
      int x, y;
      std::array<int, 4> rgba;
    };
    // Right and bottom edges are exclusive: the red quad from 100 to 300 covers 299 but not 300.
    // The triangle's slanted side is x + y = 700, so (450, 150) is inside and (590, 290) outside.
    const Probe probes[] = {
        {50, 50, {0x1a, 0x33, 0x4d, 255}}, {200, 200, {255, 0, 0, 255}},
        {299, 299, {255, 0, 0, 255}},      {300, 300, {0x1a, 0x33, 0x4d, 255}},
        {450, 150, {0, 255, 0, 255}},      {590, 290, {0x1a, 0x33, 0x4d, 255}},
        {500, 500, {0, 0, 255, 255}},
    };
    for (const Probe& p : probes) EXPECT_EQ(f.At(p.x, p.y), p.rgba) << p.x << "," << p.y;
    auto half = f.At(650, 1050);  // white at half opacity over the background
    // Red comes to (26 + 255) / 2 = 140. The tolerance absorbs rounding and the alpha of 128 /
    // 255, slightly over a half.
    EXPECT_NEAR(half[0], (0x1a + 255) / 2, 2);
    EXPECT_NEAR(half[2], (0x4d + 255) / 2, 2);
    int bright = 0;
    for (int y = 800; y < 860; ++y)
      for (int x = 100; x < 400; ++x) bright += f.At(x, y)[0] > 200;
    EXPECT_GT(bright, 500);  // the title text was drawn
  }
  std::string first = Slurp(dir / "shot0.png"), second = Slurp(dir / "shot1.png");
  // Slurp returns an empty string for a missing file, and two empty strings would compare equal.
  // Checking the PNG signature first rules that out.
  EXPECT_EQ(first.substr(0, 4), "\x89PNG");
  EXPECT_EQ(first, second);
  fs::remove_all(dir);
}

TEST(SdlBackend, MapsInputEvents) {
  auto b = Headless();
  ASSERT_NE(b, nullptr);
  std::vector<InputEvent> events;
  // Drains whatever SDL queued while starting up, since the list is later compared exactly.
  b->PollEvents(events);
  events.clear();

  // SDL copies the event into its queue, so the caller may change and reuse `e` after each push.
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 20;
  push(e);
  e.button.button = SDL_BUTTON_RIGHT;
  push(e);
  // SDL_Event is a union: without the reset, bytes of the button event would show through in the
  // motion fields.
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 30;
  e.motion.y = 40;
  push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 30;
  e.button.y = 40;
  push(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  push(e);
  e.key.keysym.sym = SDLK_a;
  push(e);
  // A key held down repeats its event; the repeat must not arrive as another press.
  e.key.repeat = 1;
  push(e);
  e = {};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  push(e);
  e.type = SDL_APP_DIDENTERFOREGROUND;
  push(e);
  push(e);  // a second foreground notice without a background one is not a second resume
  e.type = SDL_QUIT;
  push(e);

  b->PollEvents(events);
  using T = InputEvent::Type;
  struct Want {
    T type;
    Vec2 pos;
    int key;
  };
  // Eleven events go in and eight come out: the right button, the key repeat and the second
  // foreground notice are dropped.
  const Want want[] = {{T::PointerDown, {10, 20}, 0},
                       {T::PointerMove, {30, 40}, 0},
                       {T::PointerUp, {30, 40}, 0},
                       {T::Key, {}, 27},
                       {T::Key, {}, 'a'},
                       {T::Pause, {}, 0},
                       {T::Resume, {}, 0},
                       {T::Quit, {}, 0}};
  // Asserted before the loop, which indexes `want` by the number of events received.
  ASSERT_EQ(events.size(), std::size(want));
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, want[i].type);
    EXPECT_EQ(events[i].position, want[i].pos);
    EXPECT_EQ(events[i].key, want[i].key);
  }
  EXPECT_GE(b->Seconds(), 0);
}

TEST(SdlBackend, SoundFailsSoftAndPlaysBuiltInClips) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied at once, since the setenv calls below may invalidate the pointer from getenv. Empty
  // optional means the variable was unset, which differs from being set to nothing.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  std::vector<std::string> errors, notices;
  // Another case may have left the level at errors only (the game's start-up sets it).
  const LogLevel oldLevel = Log::MinLevel();
  Log::SetMinLevel(LogLevel::Info);
  Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
    if (level == LogLevel::Notice) notices.emplace_back(line);
  });
  // Also covers a clip that doesn't exist, a clip requested while everything is paused, and the
  // same tune requested again at another volume.
  auto exercise = [] {
    for (const char* clip : {"click", "tap", "match", "fly", "coin", "piggy", "chest", "star", "win", "lose",
                             "ready_go", "clickChess", "collectionCoinsSound", "no_such_clip"})
      Sound::PlayClip(clip, 0.5f);
    Sound::PlayMusic("main", 0.3f);
    Sound::PauseAll();
    Sound::PlayClip("click");
    Sound::ResumeAll();
    Sound::PlayMusic("main", 0.2f);
    Sound::StopMusic();
  };

  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(Sound::Init());
  EXPECT_FALSE(Sound::Available());
  // No sound device is no fault of the game: one notice, and no error then or while playing.
  EXPECT_EQ(notices.size(), 1u);
  // After a failed Init the calls must still be harmless, so the game needn't check for sound
  // before playing.
  exercise();
  Sound::Shutdown();
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(errors.size(), 0u);

  // The dummy driver plays to nobody and is kept without the mixer; the disk driver is a device
  // that plays (into a file), so the mixer is loaded and every clip and the tune go through it.
  const fs::path played = TempDir("audio") / "played.raw";
  setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
  for (const char* driver : {"dummy", "disk"}) {
    SCOPED_TRACE(driver);
    errors.clear();
    // Set before Init, because SDL reads the driver name when audio is opened.
    setenv("SDL_AUDIODRIVER", driver, 1);
    ASSERT_TRUE(Sound::Init());
    EXPECT_TRUE(Sound::Available());
    exercise();
    exercise();                    // a missing clip is told once per opening
    ASSERT_EQ(errors.size(), 1u);  // only the clip that does not exist
    EXPECT_NE(errors[0].find("no_such_clip"), std::string::npos);
    Sound::Shutdown();
    EXPECT_FALSE(Sound::Available());
  }
  std::error_code ec;
  EXPECT_TRUE(fs::exists(played, ec)) << "the disk device was opened through the mixer";
  fs::remove_all(played.parent_path(), ec);
  unsetenv("SDL_DISKAUDIOFILE");

  // The sink holds references to this test's local lists, so it must be removed before they go out
  // of scope.
  Log::SetSink(nullptr);
  Log::SetMinLevel(oldLevel);
  if (saved)
    setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace tw
