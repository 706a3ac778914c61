// One engine frame with 300 tweened pictures (also with a burst of 200 particles on top), and
// start-up to the loading screen's first frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/game_app.h"
#include "platform/app_settings.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/resources.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/tween.h"

namespace tw {
namespace {

// Times whole engine frames over a synthetic tree of 300 scaling tiles, first logic alone, then
// with headless drawing, then with 200 particles added, and separately times a cold start. The
// three frame benchmarks build the tree once outside the timed loop, so a pass costs one fixed
// 1/60 s step plus a hit test or a read of the draw statistics. The engine borrows the back end's
// raw pointer, so the back end is declared first and destroyed last.
struct Board {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Engine> engine;
  Node* canvas = nullptr;

  // Without `draw` the back end stays null, so such a board may only run frames with drawing off.
  explicit Board(bool draw) {
    if (draw) {
      BackendOptions o;
      o.headless = true;
      backend = CreateSdlBackend(o);
    }
    engine = std::make_unique<Engine>(backend.get());
    canvas = engine->scene().CreateCanvas("Canvas", 0);
    for (int i = 0; i < 300; ++i) {
      Node* n = canvas->CreateChild("tile");
      // Fifteen columns, 44 apart, by twenty rows, 56 apart: tile 17 is column 2, row 1, at (-242,
      // -504).
      n->position = {static_cast<float>((i % 15) * 44 - 330), static_cast<float>((i / 15) * 56 - 560)};
      n->size = {40, 40};
      Picture p;
      p.sprite = i % 2 ? "shape/tile_face" : "emoji/1F34E";
      p.type = i % 2 ? PictureType::Sliced : PictureType::Simple;
      n->picture = p;
      n->button = Button{};
      n->collider = BoxCollider{{40, 40}, {}};
      // Endless loops keep the tween load constant however long the run; durations from 0.5 to 1.1
      // s keep the tiles out of step.
      Tweens::Scale(n, 1.2f, 0.5f + static_cast<float>(i % 7) * 0.1f).SetLoops(-1, LoopType::Yoyo);
      // Thirty tiles also carry a repeating timer, whose empty callback leaves only the
      // scheduler's own cost.
      if (i % 10 == 0) Scheduler::Repeat(n, 0.f, 0.25f, [] {});
    }
  }
};

void BM_FrameLogic300(benchmark::State& state) {
  Board b(false);
  for (auto _ : state) {
    b.engine->Frame(1.f / 60, false);
    benchmark::DoNotOptimize(b.engine->scene().HitTest({360, 640}));
  }
}
BENCHMARK(BM_FrameLogic300)->Unit(benchmark::kMicrosecond);

void BM_FrameWithHeadlessDraw300(benchmark::State& state) {
  Board b(true);
  if (!b.backend) {
    state.SkipWithError("no headless back end");
    return;
  }
  for (auto _ : state) {
    b.engine->Frame(1.f / 60, true);
    benchmark::DoNotOptimize(b.engine->scene().HitTest({360, 640}));
  }
}
BENCHMARK(BM_FrameWithHeadlessDraw300)->Unit(benchmark::kMicrosecond);

void BM_FrameWithHeadlessDraw300AndBurst200(benchmark::State& state) {
  Board b(true);
  if (!b.backend) {
    state.SkipWithError("no headless back end");
    return;
  }
  Node* sparks = b.canvas->CreateChild("sparks");
  ParticleEmitter& e = AddEmitter(sparks);
  e.settings.sprite = "shape/star";
  e.settings.lifetime = 1e6f;  // all 200 stay alive (and in view, slowly) for the whole run
  e.settings.speedMin = 0.5f;
  e.settings.speedMax = 2.f;
  e.settings.gravity = {};
  e.settings.spin = 90;
  e.Burst(200);
  for (auto _ : state) {
    b.engine->Frame(1.f / 60, true);
    benchmark::DoNotOptimize(b.engine->lastDrawStats().quads);
  }
  state.counters["particles"] = e.alive();
}
BENCHMARK(BM_FrameWithHeadlessDraw300AndBurst200)->Unit(benchmark::kMicrosecond);

void BM_StartupToFirstLoadingFrame(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "tw-bench-startup").string();
  for (auto _ : state) {
    state.PauseTiming();
    // Wiping the folder makes each iteration start without saved settings.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Resources::SetPersistentDataPath(dir);
    SettingsStore::Open(dir + "/settings.db");
    AppSettings::OverrideApiUrl("http://127.0.0.1:9");
    state.ResumeTiming();
    {
      BackendOptions o;
      o.headless = true;
      auto backend = CreateSdlBackend(o);
      Engine engine(backend.get());
      GameApp::Boot(engine);
      engine.Frame(1.f / 60, true);
      // The clock stays stopped through the closing brace, so destroying the engine, then the back
      // end, is not timed either.
      state.PauseTiming();
      GameApp::Shutdown();
    }
    SettingsStore::Close();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartupToFirstLoadingFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tw
