// Measuring layouts before they are placed on the curve: how the bot and the search fare per kinds.
#pragma once
#include <cstdint>
#include <vector>

#include "core/rules/level_layout.h"
#include "generator.h"
#include "solver.h"

namespace tw::levels {

// A design as the game reads it from its file (before preparation).
GamePlayData DesignToLayout(const Design& design);

// Seeds the generator measures with; the report uses 1..N, so the content is not tuned to its own
// yardstick.
inline constexpr uint64_t kCalibrationSeedBase = 1'000'000;
// The skin size of the calibration deals. It only moves their random stream (the kinds stay below it,
// and the deals are the generator's own, not the game's): kept at the size the shipped content was
// calibrated with, so that the generator remakes it. A job with more kinds gets that many pictures.
inline constexpr int kCalibrationPictures = 20;

struct Measure {
  int deals = 0;
  int botWins = 0;
  int searchWins = 0;
  double BotShare() const { return deals ? static_cast<double>(botWins) / deals : 0; }
  double SearchShare() const { return deals ? static_cast<double>(searchWins) / deals : 0; }
};

struct MeasureJob {
  int layout = 0;  // index into the designs
  int kinds = 3;
  bool search = false;  // also run the exact search (slower)
};

// Deals every job `deals` times (seeds kCalibrationSeedBase + 1 ..) as a level past the lessons,
// plays the bot (and the search when asked) on all cores. One result per job, in job order.
std::vector<Measure> MeasureJobs(const std::vector<Design>& designs, const std::vector<MeasureJob>& jobs,
                                 int deals, const SolveLimits& limits, int threads = 0);

}  // namespace tw::levels
