// The exact search: does a dealt board have a tap sequence that empties it with the plain tray?
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/board_state.h"

namespace tw::levels {

// A dealt board in the search's terms: tile i is BoardState tile i (the board order at the deal).
struct Puzzle {
  int tileCount = 0;
  int kindCount = 0;
  int slots = 7;              // the tray's maxCount: no eighth slot, no props
  std::vector<int32_t> kind;  // 0-based, dense
  std::vector<int32_t> layer;
  // The cover relation, frozen (tiles only leave during a game).
  std::vector<std::vector<int32_t>> coverers, covered;
};

// From the board the game dealt, with the rule code's cover graph.
Puzzle PuzzleFromBoard(const rules::BoardState& board, int slots = 7);

enum class Verdict { kWin, kUnwinnable, kUndecided };
const char* VerdictName(Verdict v);

struct SolveLimits {
  int64_t maxNodes = 60'000;  // positions expanded over all runs before giving up ("undecided")
  int64_t restartUnit = 500;  // positions of the shortest run; 0: one run only
  double shake = 0.5;         // chance that a later run swaps two neighbours of its move order
  // The three prunings, each on unless a measurement switches it off (solver_bench.cpp).
  bool interchangeable = true;  // one tile per class of interchangeable tiles
  bool bound = true;            // dead when no triple fits before the tray fills
  bool memo = true;             // positions proven dead are remembered
};

struct SolveResult {
  Verdict verdict = Verdict::kUndecided;
  std::vector<int32_t> taps;  // for a win: tile indices in tapping order
  int64_t nodes = 0;
};

// Depth-first over taps, best-looking first, with three prunings: tiles of one kind that cover the
// same tiles are interchangeable (one is tried); a position is dead when no triple can be completed
// before the tray fills (the covered tiles that must go first are counted); and positions already
// proven dead are remembered (the tray follows from the set of tiles taken, so that set is the key).
SolveResult Solve(const Puzzle& puzzle, const SolveLimits& limits = {});

}  // namespace tw::levels
