// Texture registry and atlas packing.
#include "platform/sdl/textures.h"

#include <algorithm>
#include <string>

#include "platform/log.h"

namespace tw::sdl {

// Owns textures under integer ids and packs small pictures onto shared atlas pages. A page starts
// low and is registered lazily: until Find first asks for it, its pictures are just recorded as
// cells. When a page that has been made must grow, it is painted anew from its cells and swapped
// in under the same id. Sprite coordinates are fractions of the full page size, and the registry's
// vScale corrects them for the present height, so frames handed out earlier stay valid.
TextureRegistry::~TextureRegistry() {
  for (auto& [id, e] : entries_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

// Takes ownership of the texture. `lastUse` may be null; otherwise it must stay valid until the id
// is removed. Ids count up and are not reused after a removal.
int TextureRegistry::Add(SDL_Texture* texture, uint64_t* lastUse, float vScale) {
  int id = nextId_++;
  entries_[id] = {texture, lastUse, vScale, {}};
  return id;
}

void TextureRegistry::Remove(int id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.texture) SDL_DestroyTexture(it->second.texture);
  entries_.erase(it);
}

// Nothing is created yet; Find runs `make` on the first request, and the registry owns what it
// returns.
int TextureRegistry::AddLazy(std::function<SDL_Texture*()> make, float vScale) {
  int id = nextId_++;
  entries_[id] = {nullptr, nullptr, vScale, std::move(make)};
  return id;
}

SDL_Texture* TextureRegistry::Find(int id, uint64_t frame, float* vScale) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return nullptr;
  if (it->second.make) {
    // Taken out before the call, so it runs once, even if it returns nullptr.
    auto make = std::move(it->second.make);
    it->second.make = nullptr;
    it->second.texture = make();
  }
  // This stamp is how the owner of an entry learns that it is still being drawn.
  if (it->second.lastUse) *it->second.lastUse = frame;
  if (vScale) *vScale = it->second.vScale;
  return it->second.texture;
}

// The id lives on with the new texture, which the registry now owns. The old one is destroyed and
// a pending `make` is dropped.
void TextureRegistry::Replace(int id, SDL_Texture* texture, float vScale) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.texture) SDL_DestroyTexture(it->second.texture);
  it->second.texture = texture;
  it->second.vScale = vScale;
  it->second.make = nullptr;
}

void TextureRegistry::SetVScale(int id, float vScale) {
  if (auto it = entries_.find(id); it != entries_.end()) it->second.vScale = vScale;
}

// The caller owns the result until it is registered. Rows must be tightly packed; with null pixels
// the content is left for the caller to upload.
SDL_Texture* TextureRegistry::Create(const uint32_t* pixels, int width, int height) const {
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) {
    Log::Error(std::string("cannot create texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  if (pixels) SDL_UpdateTexture(t, nullptr, pixels, width * 4);
  return t;
}

void Atlas::NewPage() {
  const int height = std::min(kFirstHeight, pageSize_);
  // Full size over present height: 2048 over 512 gives 4, so a v of 0.125 is read at 0.5 of the
  // short texture.
  const float vScale = static_cast<float>(pageSize_) / static_cast<float>(height);
  const size_t index = pages_.size();
  // Captures the index because adding pages may move the Page objects. It also captures `this`, so
  // the atlas must stay in place while the page can still be asked for.
  pages_.push_back(
      {registry_.AddLazy([this, index] { return Make(index); }, vScale), nullptr, height, 0, 0, 0, {}});
}

// A blank page of that height with every cell uploaded into its place: the same pixels as the
// uploads one by one would have given.
SDL_Texture* Atlas::Paint(const Page& page, int height) {
  SDL_Texture* t = registry_.Create(nullptr, pageSize_, height);
  if (t)
    for (const Cell& c : page.cells) Upload(t, c);
  return t;
}

// The page now is `t` at `height`; at full height it never grows again, so its cells can go.
void Atlas::Show(Page& page, SDL_Texture* t, int height) {
  page.texture = t;
  page.height = height;
  // Assigning a new vector releases the memory, which clear() would keep.
  if (height == pageSize_) page.cells = std::vector<Cell>();
}

// Called by the registry from Find. The registry owns the texture; the page just keeps a pointer
// for later uploads.
SDL_Texture* Atlas::Make(size_t index) {
  Page& page = pages_[index];
  SDL_Texture* t = Paint(page, page.height);
  if (t) Show(page, t, page.height);
  return t;
}

bool Atlas::Grow(Page& page, int needed) {
  // Doubles up to the page size: from 512, a need of 700 gives 1024.
  int height = page.height;
  while (height < needed && height < pageSize_) height = std::min(pageSize_, height * 2);
  if (height < needed) return false;
  const float vScale = static_cast<float>(pageSize_) / static_cast<float>(height);
  if (!page.texture) {  // not made yet: it will be made at this height
    page.height = height;
    registry_.SetVScale(page.id, vScale);
    return true;
  }
  // The new texture is painted before the old one is replaced, so a failure leaves the page as it
  // was.
  SDL_Texture* t = Paint(page, height);
  if (!t) return false;
  registry_.Replace(page.id, t, vScale);
  Show(page, t, height);
  return true;
}

// Repeats the edge pixels outwards, so that sampling slightly outside a picture finds its own
// colour and not its neighbour's. With a gutter of 1, columns 0 1 2 become 0 0 1 2 2.
std::vector<uint32_t> Atlas::WithGutter(const uint32_t* pixels, int width, int height) {
  const int cw = width + 2 * kGutter, ch = height + 2 * kGutter;
  std::vector<uint32_t> cell(static_cast<size_t>(cw) * ch);
  for (int y = 0; y < ch; ++y) {
    int sy = std::clamp(y - kGutter, 0, height - 1);
    for (int x = 0; x < cw; ++x) {
      int sx = std::clamp(x - kGutter, 0, width - 1);
      cell[static_cast<size_t>(y) * cw + x] = pixels[static_cast<size_t>(sy) * width + sx];
    }
  }
  return cell;
}

void Atlas::Upload(SDL_Texture* t, const Cell& c) {
  // Stored pixels already include the gutter; a drawn picture is made now and gets it below.
  if (!c.draw) {
    SDL_UpdateTexture(t, &c.rect, c.pixels.data(), c.rect.w * 4);
    return;
  }
  const int w = c.rect.w - 2 * kGutter, h = c.rect.h - 2 * kGutter;
  std::vector<uint32_t> pixels = c.draw();
  // A wrong count would make WithGutter read out of step or past the end, so the picture is
  // skipped.
  if (pixels.size() != static_cast<size_t>(w) * h) {
    Log::Error("atlas: a picture drew " + std::to_string(pixels.size()) + " pixels instead of " +
               std::to_string(w * h));
    return;
  }
  std::vector<uint32_t> cell = WithGutter(pixels.data(), w, h);
  SDL_UpdateTexture(t, &c.rect, cell.data(), c.rect.w * 4);
}

// Finds a picture its place (growing the page or adding one as needed) and fills `out`.
bool Atlas::Place(int width, int height, SDL_Rect& rect, SpriteFrame& out) {
  const int cw = width + 2 * kGutter, ch = height + 2 * kGutter;
  if (cw > pageSize_ || ch > pageSize_ || width <= 0 || height <= 0) return false;
  if (pages_.empty()) NewPage();
  Page* page = &pages_.back();
  // Pictures fill a row from left to right; the next row starts below the tallest one in this row.
  if (page->x + cw > pageSize_) {
    page->x = 0;
    page->y += page->shelf;
    page->shelf = 0;
  }
  // Just the last page is tried; space left on earlier pages is not used again.
  if (page->y + ch > pageSize_) {
    NewPage();
    // Fetched again, since adding a page may have moved the others.
    page = &pages_.back();
  }
  if (page->y + ch > page->height && !Grow(*page, page->y + ch)) return false;
  rect = SDL_Rect{page->x, page->y, cw, ch};
  // Divides by the full page size in both directions, even while the page is lower. The gutter
  // lies outside the coordinates.
  const float s = 1.f / static_cast<float>(pageSize_);
  out.texture = page->id;
  out.u0 = static_cast<float>(page->x + kGutter) * s;
  out.v0 = static_cast<float>(page->y + kGutter) * s;
  out.u1 = static_cast<float>(page->x + kGutter + width) * s;
  out.v1 = static_cast<float>(page->y + kGutter + height) * s;
  out.width = width;
  out.height = height;
  page->x += cw;
  page->shelf = std::max(page->shelf, ch);
  return true;
}

// A cell just placed on the last page: uploaded if the page is made, kept while the page may grow.
void Atlas::Keep(Cell cell) {
  // Has to follow Place directly, as it takes the last page to be the one the cell was placed on.
  Page& page = pages_.back();
  if (page.texture) Upload(page.texture, cell);
  // A page not made yet keeps its cells even at full height, because Make paints from them.
  if (!page.texture || page.height < pageSize_) page.cells.push_back(std::move(cell));
}

bool Atlas::Add(const uint32_t* pixels, int width, int height, SpriteFrame& out) {
  SDL_Rect rect;
  if (!Place(width, height, rect, out)) return false;
  Keep({rect, WithGutter(pixels, width, height), {}});
  return true;
}

// `draw` may run later, and again when the page grows, so it must give the same pixels each time
// and what it captures must stay valid.
bool Atlas::Add(int width, int height, Draw draw, SpriteFrame& out) {
  SDL_Rect rect;
  if (!draw || !Place(width, height, rect, out)) return false;
  Keep({rect, {}, std::move(draw)});
  return true;
}

}  // namespace tw::sdl
