// Texture ids handed to the scene, and the atlas pages that the shapes and emoji share.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/render.h"

namespace tw::sdl {

// Ids are never reused, so a stale id draws nothing rather than some other picture.
class TextureRegistry {
 public:
  explicit TextureRegistry(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~TextureRegistry();
  TextureRegistry(const TextureRegistry&) = delete;
  TextureRegistry& operator=(const TextureRegistry&) = delete;

  // Takes ownership. `lastUse`, when given, is stamped with the frame number whenever the texture is drawn.
  int Add(SDL_Texture* texture, uint64_t* lastUse = nullptr, float vScale = 1);
  // An id whose texture `make` gives when it is first drawn (it then belongs to the registry); a
  // failed make is not tried again and the id draws nothing.
  int AddLazy(std::function<SDL_Texture*()> make, float vScale);
  void Remove(int id);
  // `vScale`, when given, gets the factor that the texture's v coordinates need (see Atlas).
  SDL_Texture* Find(int id, uint64_t frame, float* vScale = nullptr);
  // Puts another texture under the same id (the old one is destroyed).
  void Replace(int id, SDL_Texture* texture, float vScale);
  // A lazy id's texture-to-be gets another v factor.
  void SetVScale(int id, float vScale);
  // A static, blending texture from straight-alpha ARGB8888 pixels; nullptr on failure.
  SDL_Texture* Create(const uint32_t* pixels, int width, int height) const;
  SDL_Renderer* Renderer() const { return renderer_; }

 private:
  struct Entry {
    SDL_Texture* texture;
    uint64_t* lastUse;
    float vScale = 1;
    std::function<SDL_Texture*()> make;  // until the first drawing of a lazy id
  };
  SDL_Renderer* renderer_;
  std::unordered_map<int, Entry> entries_;
  int nextId_ = 0;
};

// Shelf-packed pages; every picture gets a gutter of repeated edge pixels so that bilinear
// filtering never bleeds a neighbour in. A page is as wide as it will ever be but only as high as its
// shelves need: when a shelf does not fit it doubles in height, made anew from the cells placed so
// far (kept until the page is at full height), so a game that shows few pictures does not hold a
// whole page. Coordinates stay those of the full square page; the registry gives the drawing the
// power of two that maps v onto the texture as it is (exact in floating point). A page's texture is
// made when it is first drawn, from its cells: a run that never draws (headless, no screenshot)
// holds only the cells, and of the pictures that can be drawn again (the shapes) not even their
// pixels.
class Atlas {
 public:
  Atlas(TextureRegistry& registry, int pageSize) : registry_(registry), pageSize_(pageSize) {}
  // Straight ARGB8888 pixels, row-major, the same every time they are asked for.
  using Draw = std::function<std::vector<uint32_t>()>;
  // False when the picture does not fit a page.
  bool Add(const uint32_t* pixels, int width, int height, SpriteFrame& out);
  // A picture that can be drawn again whenever its page needs it: the cell keeps how to draw it
  // rather than its pixels, and draws it only once its page is made.
  bool Add(int width, int height, Draw draw, SpriteFrame& out);

 private:
  static constexpr int kGutter = 2;
  static constexpr int kFirstHeight = 256;
  struct Cell {
    SDL_Rect rect;
    std::vector<uint32_t> pixels;  // with the gutter; empty when `draw` makes them
    Draw draw;
  };
  bool Place(int width, int height, SDL_Rect& rect, SpriteFrame& out);
  void Keep(Cell cell);
  static std::vector<uint32_t> WithGutter(const uint32_t* pixels, int width, int height);
  static void Upload(SDL_Texture* t, const Cell& c);
  struct Page {
    int id;
    SDL_Texture* texture;
    int height;
    int x = 0, y = 0, shelf = 0;
    std::vector<Cell> cells;  // until the page is made at full height
  };
  void NewPage();
  SDL_Texture* Paint(const Page& page, int height);
  void Show(Page& page, SDL_Texture* t, int height);
  SDL_Texture* Make(size_t index);
  bool Grow(Page& page, int needed);
  TextureRegistry& registry_;
  int pageSize_;
  std::vector<Page> pages_;
};

}  // namespace tw::sdl
