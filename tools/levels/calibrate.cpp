// Measuring layouts before they are placed on the curve: how the bot and the search fare per kinds.
#include "calibrate.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/rules/bot.h"
#include "core/rules/deal.h"
#include "level_set.h"
#include "platform/random.h"

namespace tw::levels {

// Turns designs into boards and counts how many deals of each job the bot and the search win.
// Layouts are prepared once, boards are dealt on one thread in batches, a pool plays them, and the
// tallies are added up after the threads have joined.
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

std::vector<Measure> MeasureJobs(const std::vector<Design>& designs, const std::vector<MeasureJob>& jobs, int deals,
                                 const SolveLimits& limits, int threads) {
  // hardware_concurrency() may return 0, so at least one thread is used.
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<Measure> out(jobs.size());
  std::vector<std::vector<rules::TilePlace>> places(designs.size());
  for (size_t i = 0; i < designs.size(); ++i)
    places[i] = rules::BoardPlaces(rules::PrepareLayout(DesignToLayout(designs[i]), false));

  struct Game {
    size_t job;
    rules::BoardState board;
    bool bot = false, search = false;
  };
  // Deals use the game-wide random stream and cover code: one thread deals a batch, all play it.
  const size_t batch = 4000;
  size_t nextJob = 0;
  while (nextJob < jobs.size()) {
    std::vector<Game> games;
    while (nextJob < jobs.size() && games.size() < batch) {
      const MeasureJob& job = jobs[nextJob];
      for (int d = 1; d <= deals; ++d) {
        rules::DealRequest req;
        req.pictureCount = std::max(kCalibrationPictures, job.kinds);
        req.difficulty = job.kinds;
        req.guideProgress = 5;
        // Seeding before each deal gives deal d the same stream in every job, whatever the batches
        // or threads.
        Random::Seed(kCalibrationSeedBase + static_cast<uint64_t>(d));
        games.push_back({nextJob, rules::CreatBoard(places[static_cast<size_t>(job.layout)], req).board});
      }
      ++nextJob;
    }
    std::atomic<size_t> next{0};
    auto work = [&]() {
      // The atomic counter hands each index to one thread, which writes to that game alone, so no
      // lock is needed.
      for (size_t i; (i = next.fetch_add(1)) < games.size();) {
        Game& g = games[i];
        g.bot = rules::PlayGame(rules::PlayState(g.board, rules::Tray())).status == rules::PlayStatus::kWon;
        if (jobs[g.job].search) g.search = Solve(PuzzleFromBoard(g.board), limits).verdict == Verdict::kWin;
      }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    // Joining comes before the tally, and before games and next go out of scope.
    for (auto& t : pool) t.join();
    for (const Game& g : games) {
      Measure& m = out[g.job];
      ++m.deals;
      m.botWins += g.bot;
      m.searchWins += g.search;
    }
  }
  return out;
}

}  // namespace tw::levels
