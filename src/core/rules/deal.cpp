// The deal.
#include "core/rules/deal.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tw::rules {

// The picture cap wins over the floor of 3: difficulty 1 with 10 pictures gives 3, difficulty 12
// gives 10, and 2 pictures give 2.
int KindCount(int difficulty, int pictureCount) {
  int k = std::max(3, difficulty);
  return pictureCount > 0 ? std::min(k, pictureCount) : k;
}

void ShuffleList(std::span<int32_t> items, RandomStream& random) {
  int n = static_cast<int>(items.size());
  while (n > 1) {
    // Drawn before n drops, so the last open item can be picked for itself; that swap changes
    // nothing.
    int k = random.Range(0, n);
    --n;
    std::swap(items[static_cast<size_t>(k)], items[static_cast<size_t>(n)]);
  }
}

namespace {

// The selection and its kind count; without pictures the count still follows the row.
std::vector<int32_t> Select(int pictureCount, std::optional<int> difficulty, bool battle,
                            RandomStream& random, int& kindCount) {
  std::vector<int32_t> pictures(static_cast<size_t>(std::max(pictureCount, 0)));
  std::iota(pictures.begin(), pictures.end(), 0);
  // Returning before the shuffle leaves the random stream untouched, and `battle` has no effect
  // here.
  if (!difficulty) {
    kindCount = pictureCount > 0 ? pictureCount : 3;
    return pictures;
  }
  ShuffleList(pictures, random);
  int d = *difficulty;
  // This may go below 3, or below 0; KindCount lifts it again: 7 less a draw of 5 is 2, dealt as 3
  // kinds.
  if (battle) d -= random.Range(3, 6);
  kindCount = KindCount(d, pictureCount);
  // Without pictures kindCount is still at least 3, so the min keeps resize from padding the empty
  // list with zeros.
  pictures.resize(std::min(pictures.size(), static_cast<size_t>(kindCount)));
  return pictures;
}

}  // namespace

std::vector<int32_t> SelectPictures(int pictureCount, std::optional<int> difficulty, bool battle,
                                    RandomStream& random) {
  int kinds = 0;
  return Select(pictureCount, difficulty, battle, random, kinds);
}

int32_t SkinChangePicture(int32_t id, std::span<const int32_t> pictures) {
  if (pictures.empty() || id < 0) return -1;
  return pictures[static_cast<size_t>(id) % pictures.size()];
}

// With 12 tiles and 3 kinds: 1 1 1 2 2 2 3 3 3 1 1 1. Kinds come in whole triples only if
// tileCount is a multiple of 3.
std::vector<int32_t> DealKinds(int tileCount, int kindCount) {
  std::vector<int32_t> kinds(static_cast<size_t>(std::max(tileCount, 0)));
  const int k = std::max(kindCount, 1);
  for (size_t c = 0; c < kinds.size(); ++c)
    kinds[c] = static_cast<int32_t>((c / 3) % static_cast<size_t>(k)) + 1;
  return kinds;
}

int DrawKeep(int guideProgress, RandomStream& random) { return guideProgress <= 0 ? 3 : random.Range(2, 4); }

int DrawBombCount(RandomStream& random) { return random.Value() > 0.5f ? 6 : 9; }

DealResult CreatBoard(std::span<const TilePlace> places, const DealRequest& request, RandomStream& random) {
  DealResult out;
  out.pictures = Select(request.pictureCount, request.difficulty, request.battle, random, out.kindCount);
  std::vector<int32_t> kinds = DealKinds(static_cast<int>(places.size()), out.kindCount);
  // Both 6 and 9 are whole triples, so overwriting from the front leaves the other kinds in
  // threes.
  if (request.bombs) {
    out.bombCount = std::min(DrawBombCount(random), static_cast<int>(kinds.size()));
    std::fill_n(kinds.begin(), out.bombCount, kBombKind);
  }
  out.keep = std::min(DrawKeep(request.guideProgress, random), static_cast<int>(kinds.size()));
  SwapShuffle(kinds, out.keep, random);

  std::vector<Tile> tiles;
  tiles.reserve(places.size());
  for (size_t i = 0; i < places.size(); ++i)
    tiles.push_back({places[i].x, places[i].y, places[i].layer, kinds[i]});
  out.board = BoardState(std::move(tiles), request.cover);
  return out;
}

}  // namespace tw::rules
