// What the scene needs from a drawing back end: sprites and text by name, triangles, screenshots.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace tw {

// A region of a texture. Nine-slice borders are in pixels of the source picture.
struct SpriteFrame {
  int texture = -1;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  int width = 0, height = 0;
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
};

// Vertices are in logical screen pixels, origin top-left, y down.
struct RenderVertex {
  float x, y;
  float u, v;
  uint8_t r, g, b, a;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Upper, Middle, Lower };

// A laid-out, rendered text (white, tinted through vertex colour).
struct TextImage {
  struct Line {
    float x = 0, y = 0;  // top-left of the line inside the image, pixels
    float width = 0, height = 0;
    int firstChar = 0, charCount = 0;  // in code points
  };
  int texture = -1;
  int width = 0, height = 0;
  float lineHeight = 0;
  float totalAdvance = 0;  // sum of the advances of all characters on one line
  std::vector<Line> lines;
};

struct TextRequest {
  std::string text;  // UTF-8
  std::string font;  // style name: "regular", "bold"
  int pixelSize = 32;
  int wrapWidth = 0;  // 0 = no wrapping
  HAlign align = HAlign::Center;
  bool operator==(const TextRequest&) const = default;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Sprite names: "shape/<name>" (drawn at start-up: rounded rectangles, circles, stars, …),
  // "emoji/<hex code point>" (the colour emoji font), or a file path under data/ ("pictures/x.png").
  // nullptr when unknown. Pointers stay valid for the life of the back end.
  //
  // Shapes, all white (tint them through vertex colour) unless noted; "9" marks nine-slice borders:
  //   rect              8x8 plain square
  //   round_rect_small  rounded rectangle, corner radius 8, 9
  //   round_rect        rounded rectangle, corner radius 16, 9
  //   round_rect_large  rounded rectangle, corner radius 32, 9
  //   round_frame       rounded outline, radius 16, 4 px stroke, 9
  //   circle, ring      128x128 disc; ring with a 12 px stroke
  //   glow              128x128 soft radial spot
  //   star              128x128 five-point star, point up
  //   tile_face         112x112 tile: near-white face, darker rim bottom/right, light top edge, 9
  //   tile_shadow       96x96 soft rounded shadow, BLACK at 50% alpha in the middle, 9
  //   gradient_v        8x64 white, opaque at the top to transparent at the bottom
  //   triangle          64x64 arrow pointing right
  //   check, cross      64x64 tick and X
  // Emoji pictures are square (136x136 from the font's 136x128 bitmaps). Shapes and emoji share
  // atlas pages, so a board of tiles uses one texture.
  virtual const SpriteFrame* GetSprite(std::string_view name) = 0;
  // The image stays valid as long as it is requested or drawn at least once every few hundred
  // frames; ask again each frame (a cache lookup) rather than keeping the pointer.
  virtual const TextImage* GetText(const TextRequest& request) = 0;

  virtual void BeginFrame(Color clear) = 0;
  // texture -1 draws untextured (vertex colour only). Indices form triangles.
  virtual void DrawTriangles(int texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                             int indexCount) = 0;
  virtual void EndFrame() = 0;
  // Saves the last finished frame as PNG.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // The last finished frame at the logical size: RGBA bytes, row by row from the top.
  virtual bool ReadFrame(int& width, int& height, std::vector<uint8_t>& rgba) { return false; }
  // Logical screen size in pixels (the phone's screen).
  virtual Vec2 ScreenSize() const = 0;
};

}  // namespace tw
