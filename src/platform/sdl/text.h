// Laid-out text images with SDL_ttf, cached by request and evicted when no longer used.
#pragma once
#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render.h"
#include "platform/sdl/textures.h"

namespace tw::sdl {

class TextRenderer {
 public:
  // An entry neither requested nor drawn for this many frames is dropped.
  static constexpr uint64_t kIdleFrames = 600;
  static constexpr size_t kMaxEntries = 768;

  explicit TextRenderer(TextureRegistry& registry) : registry_(registry) {}
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // `scale` is output pixels per logical pixel: text is rasterised that much finer, and the
  // metrics come back in logical pixels. nullptr when the font is missing.
  const TextImage* Get(const TextRequest& request, float scale, uint64_t frame);
  void Age(uint64_t frame);
  size_t CacheSize() const { return cache_.size(); }

 private:
  struct Key {
    TextRequest request;
    int scaleQuarter;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    TextImage image;
    uint64_t lastUse = 0;
  };
  TTF_Font* Font(const std::string& style, int pixelSize);
  std::unique_ptr<Entry> Render(const TextRequest& request, float scale);
  void Drop(std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash>::iterator it);

  TextureRegistry& registry_;
  std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash> cache_;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::map<std::string, std::string> fontFiles_;
};

}  // namespace tw::sdl
