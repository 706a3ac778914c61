// The board as a value.
#include "core/rules/board_state.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace tw::rules {
namespace {

// Holds a board of tiles and answers which of them can be tapped. Tiles keep their index in tiles_
// for good, order_ lists the indices now on the board, and able_ holds one flag per tile index. A
// tile is in order_ exactly while its where is kBoard, so the methods that move a tile change both
// together. Cover is derived from places and goes stale after a change until DisableCoverChess
// runs, which some removals leave to the caller. CoverGraph takes a snapshot of the same relation
// as edge lists.
CoverTester& Tester() {
  thread_local CoverTester tester;  // scratch buffers; the level tools may deal on several threads
  return tester;
}

struct PairHash {
  size_t operator()(const std::pair<int64_t, int64_t>& k) const {
    return std::hash<uint64_t>{}(static_cast<uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^
                                 static_cast<uint64_t>(k.second));
  }
};
template <typename V>
using PairMap = std::unordered_map<std::pair<int64_t, int64_t>, V, PairHash>;

// Rounds down where integer division rounds towards zero: v = -1 divides to 0 and is corrected to
// -1, so negative coordinates get cells of the same width as positive ones.
int64_t CellOf(int32_t v) {
  int64_t c = v / kTileSize;
  return (v % kTileSize != 0 && v < 0) ? c - 1 : c;
}

}  // namespace

// Each step draws from the full range, not just from the items still ahead, so a given random
// stream yields its permutation only with exactly these n draws in this order. A negative keep
// counts as 0; a keep of the whole size or more draws nothing.
void SwapShuffle(std::span<int32_t> items, int keep, RandomStream& random) {
  const int n = static_cast<int>(items.size()) - std::max(keep, 0);
  for (int i = 0; i < n; ++i)
    std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(random.Range(0, n))]);
}

BoardState::BoardState(std::vector<Tile> tiles, CoverMethod method)
    : tiles_(std::move(tiles)), method_(method) {
  order_.reserve(tiles_.size());
  for (size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i].where = TileWhere::kBoard;
    order_.push_back(static_cast<int32_t>(i));
  }
  able_.assign(tiles_.size(), 0);
  DisableCoverChess();
}

std::vector<int32_t> BoardState::UncoveredTiles() const {
  std::vector<int32_t> out;
  for (int32_t t : order_)
    if (able_[static_cast<size_t>(t)]) out.push_back(t);
  return out;
}

void BoardState::SetCoverMethod(CoverMethod method) {
  method_ = method;
  DisableCoverChess();
}

void BoardState::DisableCoverChess() {
  // Indexed by slot in order_, not by tile index; the last loop maps it back. Tiles off the board
  // are not touched there, which is why removals clear their own flag.
  std::vector<uint8_t> covered(order_.size());
  if (method_ == CoverMethod::kBoxes) {
    std::vector<CoverProbe> probes;
    probes.reserve(order_.size());
    for (int32_t t : order_) {
      const Tile& tl = tile(t);
      probes.push_back({static_cast<float>(tl.x), static_cast<float>(tl.y), tl.layer, true});
    }
    Tester().Compute(probes, covered);
  } else {
    std::vector<KeyedTile> keyed;
    keyed.reserve(order_.size());
    for (int32_t t : order_) keyed.push_back({tile(t).x, tile(t).y, tile(t).layer});
    ComputeCoverByPositionKeys(keyed, covered);
  }
  for (size_t s = 0; s < order_.size(); ++s) able_[static_cast<size_t>(order_[s])] = !covered[s];
}

bool BoardState::RemoveChess(int index, bool refreshCover) {
  if (!OnBoard(index)) return false;
  // The guard above ensures that find succeeds; erasing end() would be undefined.
  order_.erase(std::find(order_.begin(), order_.end(), index));
  tiles_[static_cast<size_t>(index)].where = TileWhere::kTray;
  able_[static_cast<size_t>(index)] = 0;
  if (refreshCover) DisableCoverChess();
  return true;
}

void BoardState::RecallChess(int index) {
  // Accepting a tile already on the board would list it twice in order_.
  if (!Valid(index) || tile(index).where != TileWhere::kTray) return;
  tiles_[static_cast<size_t>(index)].where = TileWhere::kBoard;
  order_.push_back(index);
  ReSortOrder();
  DisableCoverChess();
}

void BoardState::MarkGone(int index) {
  if (!Valid(index)) return;
  if (OnBoard(index)) order_.erase(std::find(order_.begin(), order_.end(), index));
  tiles_[static_cast<size_t>(index)].where = TileWhere::kGone;
  able_[static_cast<size_t>(index)] = 0;
}

std::vector<int32_t> BoardState::AutoTipTiles(int firstId, int collectionCount) const {
  std::vector<int32_t> out;
  if (order_.empty() || collectionCount <= 0) return out;
  // Needs the empty check above, since back() on an empty order is undefined.
  if (firstId < 0) firstId = tile(order_.back()).id;
  for (size_t s = order_.size(); s-- > 0 && static_cast<int>(out.size()) < collectionCount;)
    if (tile(order_[s]).id == firstId) out.push_back(order_[s]);
  return out;
}

void BoardState::RandomAllChess(RandomStream& random) {
  // Places are saved by slot before the shuffle overwrites the order. If order_ goes from {4, 7}
  // to {7, 4}, tile 7 takes the place tile 4 had. Layers by slot stay as they were, so no new sort
  // is needed.
  std::vector<TilePlace> places;
  places.reserve(order_.size());
  for (int32_t t : order_) places.push_back({tile(t).x, tile(t).y, tile(t).layer});
  SwapShuffle(order_, 0, random);
  for (size_t s = 0; s < order_.size(); ++s) {
    Tile& tl = tiles_[static_cast<size_t>(order_[s])];
    tl.x = places[s].x, tl.y = places[s].y, tl.layer = places[s].layer;
  }
  DisableCoverChess();
}

std::vector<int32_t> BoardState::BattleBoom(int firstId, int buffTile) {
  std::vector<int32_t> exploded;
  if (firstId < 0) {
    bool anyOrdinary =
        std::any_of(order_.begin(), order_.end(), [&](int32_t t) { return !tile(t).isBattle(); });
    if (anyOrdinary) firstId = tile(order_.back()).id;
    // firstId is still negative here when only bombs, or nothing, remain.
    if (firstId < 0 || firstId == kBombKind) return exploded;
  } else if (buffTile >= 0) {
    // Counts towards the three, so at most two board tiles follow. Its where is left unchanged
    // here.
    exploded.push_back(buffTile);
  }
  for (size_t s = order_.size(); s-- > 0 && exploded.size() < 3;) {
    int32_t t = order_[s];
    if (tile(t).id != firstId) continue;
    exploded.push_back(t);
    // Walking down makes this erase harmless to the loop: only slots above s shift, and those were
    // already visited.
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(s));
    tiles_[static_cast<size_t>(t)].where = TileWhere::kGone;
    able_[static_cast<size_t>(t)] = 0;
  }
  return exploded;
}

void BoardState::BattleResurgence(std::span<const int32_t> trayTiles, RandomStream& random) {
  for (int32_t t : trayTiles) {
    // An index repeated in trayTiles is skipped the second time, as its where is kBoard by then.
    if (!Valid(t) || tile(t).where != TileWhere::kTray) continue;
    tiles_[static_cast<size_t>(t)].where = TileWhere::kBoard;
    order_.push_back(t);
  }
  // Must come before the shuffle, which ties places to slots and also refreshes the cover.
  ReSortOrder();
  RandomAllChess(random);
}

void BoardState::ReSortOrder() {
  std::stable_sort(order_.begin(), order_.end(), [&](int32_t a, int32_t b) {
    const Tile &ta = tile(a), &tb = tile(b);
    if (ta.layer != tb.layer) return ta.layer < tb.layer;
    if (ta.x != tb.x) return ta.x < tb.x;
    return ta.y > tb.y;
  });
}

CoverGraph::CoverGraph(const BoardState& board) {
  const size_t total = board.tiles().size();
  const auto& order = board.order();
  std::vector<std::pair<int32_t, int32_t>> edges;  // (covered, coverer)

  // Both methods give the box answer, so one graph serves both.
  PairMap<std::vector<int32_t>> cells;
  auto key = [](int64_t cx, int64_t cy) { return std::pair<int64_t, int64_t>{cx, cy}; };
  for (int32_t t : order) cells[key(CellOf(board.tile(t).x), CellOf(board.tile(t).y))].push_back(t);
  for (int32_t t : order) {
    const Tile& low = board.tile(t);
    CoverProbe lp{static_cast<float>(low.x), static_cast<float>(low.y), low.layer, true};
    int64_t cx = CellOf(low.x), cy = CellOf(low.y);
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx) {
        auto it = cells.find(key(cx + dx, cy + dy));
        if (it == cells.end()) continue;
        // The list includes t itself, but BoxCovers demands a strictly higher layer, so no tile
        // covers itself.
        for (int32_t u : it->second) {
          const Tile& up = board.tile(u);
          if (BoxCovers({static_cast<float>(up.x), static_cast<float>(up.y), up.layer, true}, lp))
            edges.emplace_back(t, u);
        }
      }
  }

  // Packs the edges into one list grouped by tile, with start[i] to start[i + 1] bounding tile i's
  // part. With three tiles and edges (0,2) and (1,2), grouping by covered gives start {0,1,2,2}
  // and list {2,2}; grouping by coverer gives {0,0,0,2} and {0,1}. Tiles off the board get empty
  // ranges.
  auto build = [&](bool byCovered, std::vector<int32_t>& start, std::vector<int32_t>& list) {
    start.assign(total + 1, 0);
    for (auto& e : edges) ++start[static_cast<size_t>(byCovered ? e.first : e.second) + 1];
    for (size_t i = 0; i < total; ++i) start[i + 1] += start[i];
    list.assign(edges.size(), 0);
    // A copy serves as write positions, so start keeps the bounds.
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (auto& e : edges)
      list[static_cast<size_t>(fill[static_cast<size_t>(byCovered ? e.first : e.second)]++)] =
          byCovered ? e.second : e.first;
  };
  build(true, coverStart_, coverers_);
  build(false, coveredStart_, covered_);
}

}  // namespace tw::rules
