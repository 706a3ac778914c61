// The tile cover relation: which board tiles lie under a tile of a higher layer.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace tw::rules {

// The two ways the game decides cover; the phone's measured speed picks one.
enum class CoverMethod : uint8_t {
  // Normal phones: covered when a tile of a higher layer lies less than 100 units away in both x and
  // y (the overlap of the two 100 x 100 collision boxes). Exactly 100 apart does not cover.
  kBoxes,
  // Slow phones: the same answer from position keys, computed only when the board changes. The
  // layouts put every centre on a 50-unit grid, where "less than 100 away on both axes" means the
  // same key or one of its eight neighbours; a board with a centre off that grid is answered by the
  // box test instead, so both methods always agree.
  kPositionKeys,
};

// One tile as the box test sees it in a frame: its current centre (animations give fractions) and
// whether its collision box is on. Every probe gets an answer; only probes with the box on cover
// others (tiles flying to the tray have it off, hidden tiles have none).
struct CoverProbe {
  float x = 0;
  float y = 0;
  int32_t layer = 0;
  bool box = true;
};

// The per-frame box test over a spatial grid of 100-unit cells: each probe is compared with the
// probes of the 3 x 3 cells around it only, so the cost grows with the tile count, not its square.
// Keeps its buffers between calls; one instance per board.
class CoverTester {
 public:
  // covered[i] = probe i is covered. covered.size() must equal probes.size().
  void Compute(std::span<const CoverProbe> probes, std::span<uint8_t> covered);

 private:
  struct Entry {
    float x, y;
    int32_t layer;
  };
  std::vector<int32_t> cellOf_;  // per probe: its cell, -1 when it has no finite position
  std::vector<int32_t> start_;   // per cell: first entry; entries of a cell are contiguous
  std::vector<int32_t> fill_;    // per cell: next free entry while filling
  std::vector<Entry> entries_;   // box-on probes by cell, higher layers first within a cell
};

// The same answer by comparing every pair: the benchmark's baseline and the tests' oracle.
void ComputeCoverAllPairs(std::span<const CoverProbe> probes, std::span<uint8_t> covered);

// The box rule for one pair: does `upper` cover `lower`?
inline bool BoxCovers(const CoverProbe& upper, const CoverProbe& lower) {
  float dx = upper.x - lower.x, dy = upper.y - lower.y;
  return upper.box && upper.layer > lower.layer && dx < 100.f && dx > -100.f && dy < 100.f && dy > -100.f;
}

// A tile at rest for the slow-phone method: integer centre and layer.
struct KeyedTile {
  int32_t x = 0;
  int32_t y = 0;
  int32_t layer = 0;
};

// The slow-phone method: every centre marks its 50-unit grid key with the highest layer found there;
// a tile is covered when its own key or one of the eight around it holds a higher layer. A dense
// array over the board's extent when it is compact (the shipped boards), a hash map otherwise.
// Keeps its buffers between calls; one instance per board or thread.
class PositionKeyTester {
 public:
  // covered[i] = tile i is covered. covered.size() must equal tiles.size().
  void Compute(std::span<const KeyedTile> tiles, std::span<uint8_t> covered);

 private:
  std::vector<int32_t> top_;  // per grid key: the highest layer there, or kNone
  std::vector<CoverProbe> probes_;
  CoverTester boxes_;  // for boards off the grid
};

// The same with a scratch tester of the calling thread.
void ComputeCoverByPositionKeys(std::span<const KeyedTile> tiles, std::span<uint8_t> covered);

}  // namespace tw::rules
