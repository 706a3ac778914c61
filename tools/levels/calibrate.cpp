// Measuring layouts before they are placed on the curve: how the bot and the search fare per kinds.
#include "calibrate.h"

#include <algorithm>
#include <thread>

#include "core/rules/bot.h"
#include "core/rules/deal.h"
#include "platform/random.h"

namespace tw::levels {

// Plays many seeded deals on candidate layouts and counts the wins of the bot and, where a job
// asks for it, of the search. DesignToLayout puts a design into the game's layout form;
// MeasureJobs prepares each design once, plays all games in parallel and then adds them up per
// job.
GamePlayData DesignToLayout(const Design& design) {
  GamePlayData d;
  d.p = {0, 0};
  for (const auto& layer : design.layers) {
    GamePlayLayoutData l;
    l.p = {0, 0};
    for (const auto& t : layer) l.t.push_back({t.x, t.y, 0});
    d.l.push_back(std::move(l));
  }
  return d;
}

std::vector<Measure> MeasureJobs(const std::vector<Design>& designs, const std::vector<MeasureJob>& jobs,
                                 int deals, const SolveLimits& limits, int threads) {
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::vector<rules::TilePlace>> places(designs.size());
  for (size_t i = 0; i < designs.size(); ++i)
    places[i] = rules::BoardPlaces(rules::PrepareLayout(DesignToLayout(designs[i]), false));

  // Each game deals from its own stream, so a worker deals and plays it wherever it runs.
  const auto perJob = static_cast<size_t>(std::max(deals, 0));
  struct Outcome {
    bool bot = false, search = false;
  };
  // One slot per game lets the threads write without a lock. A std::vector<bool> would not do, as
  // its neighbouring bits share memory.
  std::vector<Outcome> games(jobs.size() * perJob);
  const auto tasks = static_cast<std::ptrdiff_t>(games.size());
#pragma omp parallel for schedule(dynamic) num_threads(threads)
  for (std::ptrdiff_t i = 0; i < tasks; ++i) {
    const MeasureJob& job = jobs[static_cast<size_t>(i) / perJob];
    rules::DealRequest req;
    req.pictureCount = std::max(kCalibrationPictures, job.kinds);
    req.difficulty = job.kinds;
    req.guideProgress = 5;
    // The seed depends on the deal's number within its job, so every job meets the same seeds.
    // With 12 deals per job, game 30 is deal 6 of job 2 and gets base + 7.
    RandomStream random(kCalibrationSeedBase + static_cast<uint64_t>(i) % perJob + 1);
    const rules::BoardState board =
        rules::CreatBoard(places[static_cast<size_t>(job.layout)], req, random).board;
    Outcome& g = games[static_cast<size_t>(i)];
    g.bot = rules::PlayGame(rules::PlayState(board, rules::Tray())).status == rules::PlayStatus::kWon;
    if (job.search) g.search = Solve(PuzzleFromBoard(board), limits).verdict == Verdict::kWin;
  }

  std::vector<Measure> out(jobs.size());
  for (size_t i = 0; i < games.size(); ++i) {
    Measure& m = out[i / perJob];
    ++m.deals;
    m.botWins += games[i].bot;
    m.searchWins += games[i].search;
  }
  return out;
}

}  // namespace tw::levels
