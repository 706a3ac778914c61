#include "platform/random.h"

#include <cstdint>

#include "platform/engine_state.h"

namespace tw {
namespace {
// Each engine state has its own two streams, unseeded until a run seeds them.
struct Streams {
  RandomStream game{std::random_device{}()};
  RandomStream effect{std::random_device{}()};
};
RandomStream& GameStream() { return EngineState::Current().Get<Streams>().game; }
RandomStream& EffectStream() { return EngineState::Current().Get<Streams>().effect; }

// The effect stream's seed from the game's: a different sequence, fixed by the same number.
uint64_t EffectSeed(uint64_t seed) {
  uint64_t z = seed + 0x9e3779b97f4a7c15ull;  // splitmix64
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// A whole number in [0, n), n >= 1, by Lemire's multiply-and-reject on one 64-bit draw: the method
// libstdc++'s uniform_int_distribution uses with this engine, written out because the standard
// leaves the method to each library, and a seeded game must deal the same with every one (libc++
// in the browser build draws differently).
uint64_t Below(std::mt19937_64& gen, uint64_t n) {
  unsigned __int128 product = static_cast<unsigned __int128>(gen()) * n;
  uint64_t low = static_cast<uint64_t>(product);
  if (low < n) {
    const uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      product = static_cast<unsigned __int128>(gen()) * n;
      low = static_cast<uint64_t>(product);
    }
  }
  return static_cast<uint64_t>(product >> 64);
}

float Value(std::mt19937_64& gen) {
  // 2^24 + 1 steps so that 1.0 itself can come out.
  return static_cast<float>(Below(gen, (1u << 24) + 1)) / static_cast<float>(1u << 24);
}

int Range(std::mt19937_64& gen, int min, int max) {
  if (max <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(gen, span)));
}
}  // namespace

float RandomStream::Value() { return tw::Value(gen_); }
float RandomStream::Range(float min, float max) { return min + (max - min) * Value(); }
int RandomStream::Range(int min, int max) { return tw::Range(gen_, min, max); }

void Random::Seed(uint64_t seed) {
  GameStream().Seed(seed);
  EffectStream().Seed(EffectSeed(seed));
}
float Random::Value() { return GameStream().Value(); }
float Random::Range(float min, float max) { return GameStream().Range(min, max); }
int Random::Range(int min, int max) { return GameStream().Range(min, max); }
std::mt19937_64& Random::Engine() { return GameStream().Engine(); }
RandomStream& Random::Stream() { return GameStream(); }

void EffectRandom::Seed(uint64_t seed) { EffectStream().Seed(EffectSeed(seed)); }
float EffectRandom::Value() { return EffectStream().Value(); }
float EffectRandom::Range(float min, float max) { return EffectStream().Range(min, max); }
int EffectRandom::Range(int min, int max) { return EffectStream().Range(min, max); }

}  // namespace tw
