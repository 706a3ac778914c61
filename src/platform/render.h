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
  std::string text;      // UTF-8
  std::string font;      // style name: "regular", "bold"
  int pixelSize = 32;
  int wrapWidth = 0;     // 0 = no wrapping
  HAlign align = HAlign::Center;
  bool operator==(const TextRequest&) const = default;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Sprite names: "shape/<name>" (drawn at start-up: rounded rectangles, circles, stars, …),
  // "emoji/<hex code point>" (the colour emoji font), or a file path under data/ ("pictures/x.png").
  // nullptr when unknown. Pointers stay valid for the life of the back end.
  virtual const SpriteFrame* GetSprite(std::string_view name) = 0;
  virtual const TextImage* GetText(const TextRequest& request) = 0;

  virtual void BeginFrame(Color clear) = 0;
  // texture -1 draws untextured (vertex colour only). Indices form triangles.
  virtual void DrawTriangles(int texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                             int indexCount) = 0;
  virtual void EndFrame() = 0;
  // Saves the last finished frame as PNG.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // Logical screen size in pixels (the phone's screen).
  virtual Vec2 ScreenSize() const = 0;
};

}  // namespace tw
