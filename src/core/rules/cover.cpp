// The tile cover relation: grid, all-pairs and position-key methods.
#include "core/rules/cover.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace tw::rules {
namespace {

constexpr int64_t kCellClamp = int64_t{1} << 30;

// Cells of 100 units: two centres less than 100 apart lie in the same or neighbouring cells. Clamping
// far-away values only merges cells, which adds candidates and never loses one.
int64_t CellOf(float v) {
  double c = std::floor(static_cast<double>(v) / 100.0);
  return static_cast<int64_t>(
      std::clamp(c, static_cast<double>(-kCellClamp), static_cast<double>(kCellClamp)));
}

bool Finite(const CoverProbe& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void CoverTester::Compute(std::span<const CoverProbe> probes, std::span<uint8_t> covered) {
  const size_t n = probes.size();
  std::fill(covered.begin(), covered.end(), uint8_t{0});
  if (n == 0) return;

  int64_t minX = std::numeric_limits<int64_t>::max(), minY = minX;
  int64_t maxX = std::numeric_limits<int64_t>::min(), maxY = maxX;
  bool any = false;
  for (const auto& p : probes) {
    if (!Finite(p)) continue;
    any = true;
    int64_t cx = CellOf(p.x), cy = CellOf(p.y);
    minX = std::min(minX, cx), maxX = std::max(maxX, cx);
    minY = std::min(minY, cy), maxY = std::max(maxY, cy);
  }
  if (!any) return;

  // A padding cell on every side spares the neighbour loop its bounds checks.
  const int64_t w = maxX - minX + 3, h = maxY - minY + 3;
  const int64_t denseLimit = std::max<int64_t>(4096, 8 * static_cast<int64_t>(n));
  if (w <= denseLimit && h <= denseLimit && w * h <= denseLimit) {
    // Counting sort of the box-on probes into contiguous cells, each sorted by layer descending, so
    // that a probe scans only the higher tiles of its 3 x 3 neighbourhood.
    const size_t cells = static_cast<size_t>(w * h);
    start_.assign(cells + 1, 0);
    cellOf_.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
      const auto& p = probes[i];
      if (!Finite(p)) continue;
      cellOf_[i] = static_cast<int32_t>((CellOf(p.y) - minY + 1) * w + (CellOf(p.x) - minX + 1));
      if (p.box) ++start_[static_cast<size_t>(cellOf_[i]) + 1];
    }
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    fill_.assign(start_.begin(), start_.end() - 1);
    entries_.resize(static_cast<size_t>(start_[cells]));
    // Filling from the last probe puts board-ordered input (layers ascending) in descending order
    // already, so the insertion sort below only checks.
    for (size_t i = n; i-- > 0;) {
      if (cellOf_[i] < 0 || !probes[i].box) continue;
      entries_[static_cast<size_t>(fill_[static_cast<size_t>(cellOf_[i])]++)] = {probes[i].x, probes[i].y,
                                                                                 probes[i].layer};
    }
    for (size_t c = 0; c < cells; ++c) {
      for (int32_t k = start_[c] + 1; k < start_[c + 1]; ++k) {
        Entry e = entries_[static_cast<size_t>(k)];
        int32_t j = k;
        for (; j > start_[c] && entries_[static_cast<size_t>(j - 1)].layer < e.layer; --j)
          entries_[static_cast<size_t>(j)] = entries_[static_cast<size_t>(j - 1)];
        entries_[static_cast<size_t>(j)] = e;
      }
    }
    const int32_t stride = static_cast<int32_t>(w);
    for (size_t i = 0; i < n; ++i) {
      if (cellOf_[i] < 0) continue;
      const CoverProbe& self = probes[i];
      // Two centres in one cell are less than 100 apart on both axes: any higher tile of the own
      // cell covers, and the cell's first entry is its highest.
      const auto own = static_cast<size_t>(cellOf_[i]);
      bool hit =
          start_[own] != start_[own + 1] && entries_[static_cast<size_t>(start_[own])].layer > self.layer;
      for (int32_t dy = -1; dy <= 1 && !hit; ++dy) {
        for (int32_t dx = -1; dx <= 1 && !hit; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const auto c = static_cast<size_t>(cellOf_[i] + dy * stride + dx);
          const Entry* end = entries_.data() + start_[c + 1];
          // Higher layers first: the scan ends at the first tile not above this one.
          for (const Entry* p = entries_.data() + start_[c]; p != end && p->layer > self.layer; ++p) {
            float ex = p->x - self.x, ey = p->y - self.y;
            if (ex < 100.f && ex > -100.f && ey < 100.f && ey > -100.f) {
              hit = true;
              break;
            }
          }
        }
      }
      covered[i] = hit;
    }
    return;
  }

  // Sparse boards (far-flung tiles): cells sorted by key, looked up by binary search.
  auto key = [](int64_t cx, int64_t cy) {
    return (cx + kCellClamp) * (int64_t{1} << 31) + (cy + kCellClamp);
  };
  std::vector<std::pair<int64_t, int32_t>> sorted;
  sorted.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (probes[i].box && Finite(probes[i]))
      sorted.emplace_back(key(CellOf(probes[i].x), CellOf(probes[i].y)), static_cast<int32_t>(i));
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < n; ++i) {
    const auto& self = probes[i];
    if (!Finite(self)) continue;
    int64_t cx = CellOf(self.x), cy = CellOf(self.y);
    bool hit = false;
    for (int64_t dy = -1; dy <= 1 && !hit; ++dy) {
      for (int64_t dx = -1; dx <= 1 && !hit; ++dx) {
        int64_t k = key(cx + dx, cy + dy);
        auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair<int64_t, int32_t>{k, -1});
        for (; it != sorted.end() && it->first == k && !hit; ++it) hit = BoxCovers(probes[it->second], self);
      }
    }
    covered[i] = hit;
  }
}

void ComputeCoverAllPairs(std::span<const CoverProbe> probes, std::span<uint8_t> covered) {
  for (size_t i = 0; i < probes.size(); ++i) {
    bool hit = false;
    for (size_t j = 0; j < probes.size() && !hit; ++j) hit = BoxCovers(probes[j], probes[i]);
    covered[i] = hit;
  }
}

void PositionKeyTester::Compute(std::span<const KeyedTile> tiles, std::span<uint8_t> covered) {
  constexpr int32_t kGrid = 50;
  constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
  const size_t n = tiles.size();
  std::fill(covered.begin(), covered.end(), uint8_t{0});
  if (n == 0) return;

  int32_t minX = std::numeric_limits<int32_t>::max(), minY = minX;
  int32_t maxX = std::numeric_limits<int32_t>::min(), maxY = maxX;
  bool onGrid = true;
  for (const auto& t : tiles) {
    onGrid = onGrid && t.x % kGrid == 0 && t.y % kGrid == 0;
    minX = std::min(minX, t.x), maxX = std::max(maxX, t.x);
    minY = std::min(minY, t.y), maxY = std::max(maxY, t.y);
  }
  if (!onGrid) {
    // Keys on the grid cannot see how far apart off-grid centres are; the box test can.
    probes_.resize(n);
    for (size_t i = 0; i < n; ++i)
      probes_[i] = {static_cast<float>(tiles[i].x), static_cast<float>(tiles[i].y), tiles[i].layer, true};
    boxes_.Compute(probes_, covered);
    return;
  }

  // Grid keys with a padding key on every side, so that the 3 x 3 look-up needs no bounds checks.
  const int64_t w = (int64_t{maxX} - minX) / kGrid + 3, h = (int64_t{maxY} - minY) / kGrid + 3;
  const int64_t denseLimit = std::max<int64_t>(4096, 16 * static_cast<int64_t>(n));
  if (w <= denseLimit && h <= denseLimit && w * h <= denseLimit) {
    top_.assign(static_cast<size_t>(w * h), kNone);
    auto keyOf = [&](const KeyedTile& t) {
      return static_cast<size_t>(((int64_t{t.y} - minY) / kGrid + 1) * w + (int64_t{t.x} - minX) / kGrid + 1);
    };
    for (const auto& t : tiles) {
      int32_t& top = top_[keyOf(t)];
      top = std::max(top, t.layer);
    }
    const auto stride = static_cast<size_t>(w);
    for (size_t i = 0; i < n; ++i) {
      const int32_t layer = tiles[i].layer;
      const int32_t* row = top_.data() + keyOf(tiles[i]) - stride - 1;
      bool hit = false;
      for (int r = 0; r < 3 && !hit; ++r, row += stride)
        hit = row[0] > layer || row[1] > layer || row[2] > layer;
      covered[i] = hit;
    }
    return;
  }

  // Far-flung centres: the same keys in a hash map.
  struct Hash {
    size_t operator()(const std::pair<int64_t, int64_t>& k) const {
      return std::hash<uint64_t>{}(static_cast<uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^
                                   static_cast<uint64_t>(k.second));
    }
  };
  std::unordered_map<std::pair<int64_t, int64_t>, int32_t, Hash> top;
  top.reserve(n);
  for (const auto& t : tiles) {
    auto [it, fresh] = top.try_emplace({t.x / kGrid, t.y / kGrid}, t.layer);
    if (!fresh) it->second = std::max(it->second, t.layer);
  }
  for (size_t i = 0; i < n; ++i) {
    const int64_t gx = tiles[i].x / kGrid, gy = tiles[i].y / kGrid;
    bool hit = false;
    for (int64_t dy = -1; dy <= 1 && !hit; ++dy)
      for (int64_t dx = -1; dx <= 1 && !hit; ++dx) {
        auto it = top.find({gx + dx, gy + dy});
        hit = it != top.end() && it->second > tiles[i].layer;
      }
    covered[i] = hit;
  }
}

void ComputeCoverByPositionKeys(std::span<const KeyedTile> tiles, std::span<uint8_t> covered) {
  thread_local PositionKeyTester tester;  // scratch buffers; the level tools may deal on several threads
  tester.Compute(tiles, covered);
}

}  // namespace tw::rules
