// Headless drawing cost: 300 textured tile quads in one frame, and start-up to the first frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

using namespace tw;

std::unique_ptr<Backend> Headless() {
  BackendOptions options;
  options.headless = true;
  return CreateSdlBackend(options);
}

// 300 tiles of 72 x 72 on a 15 x 20 grid, alternating tile faces and emoji from the shared atlas;
// `degrees` turns each quad about its centre (upright quads take SDL's faster copy path); tinted
// quads (as covered tiles are) need the software renderer's slower modulating blit.
std::vector<RenderVertex> Tiles(Backend& b, float degrees, bool tinted) {
  const char* emoji[] = {"emoji/1F34E", "emoji/1F352", "emoji/1F347", "emoji/1F34B", "emoji/1F33B"};
  std::vector<RenderVertex> v;
  const float c = std::cos(degrees * 0.0174533f), s = std::sin(degrees * 0.0174533f);
  for (int i = 0; i < 300; ++i) {
    const SpriteFrame* f = b.GetSprite(i % 2 ? emoji[(i / 2) % 5] : "shape/tile_face");
    const float cx = 24 + (i % 15) * 46.f, cy = 60 + (i / 15) * 58.f, h = 36;
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float uv[4][2] = {{f->u0, f->v0}, {f->u1, f->v0}, {f->u1, f->v1}, {f->u0, f->v1}};
    for (int k = 0; k < 4; ++k)
      v.push_back({cx + corners[k][0] * c - corners[k][1] * s, cy + corners[k][0] * s + corners[k][1] * c,
                   uv[k][0], uv[k][1], 255, static_cast<uint8_t>(tinted ? 200 : 255),
                   static_cast<uint8_t>(tinted ? 160 : 255), 255});
  }
  return v;
}

void DrawFrame(benchmark::State& state, bool oneCall) {
  auto b = Headless();
  const std::vector<RenderVertex> v = Tiles(*b, static_cast<float>(state.range(0)), state.range(1) != 0);
  const int texture = b->GetSprite("shape/tile_face")->texture;
  std::vector<int> all;
  for (int q = 0; q < 300; ++q)
    for (int k : {0, 1, 2, 0, 2, 3}) all.push_back(4 * q + k);
  for (auto _ : state) {
    b->BeginFrame(Color::Rgb(0x7fb3d5));
    if (oneCall) {
      b->DrawTriangles(texture, v.data(), static_cast<int>(v.size()), all.data(),
                       static_cast<int>(all.size()));
    } else {
      for (int q = 0; q < 300; ++q)
        b->DrawTriangles(texture, &v[4 * static_cast<size_t>(q)], 4, all.data(), 6);
    }
    b->EndFrame();
  }
}

// Args: rotation in degrees (0 = tiles at rest, 10 = tiles in flight), tinted or white.
void BM_Draw300QuadsOneCallEach(benchmark::State& state) { DrawFrame(state, false); }
BENCHMARK(BM_Draw300QuadsOneCallEach)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond);

void BM_Draw300QuadsOneCall(benchmark::State& state) { DrawFrame(state, true); }
BENCHMARK(BM_Draw300QuadsOneCall)->Args({0, 0})->Args({10, 0})->Unit(benchmark::kMillisecond);

// Back end up, five emoji and a title rendered, one frame drawn, back end down.
void BM_StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto b = Headless();
    std::vector<RenderVertex> v = Tiles(*b, 0, false);
    const TextImage* t = b->GetText({"Loading", "bold", 48, 0, HAlign::Center});
    benchmark::DoNotOptimize(t);
    b->BeginFrame(Color::Black());
    b->DrawTriangles(-1, v.data(), 3, nullptr, 0);
    b->EndFrame();
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
