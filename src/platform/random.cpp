#include "platform/random.h"

namespace tw {
namespace {
RandomStream& GameStream() {
  static RandomStream stream{std::random_device{}()};
  return stream;
}
RandomStream& EffectStream() {
  static RandomStream stream{std::random_device{}()};
  return stream;
}

// The effect stream's seed from the game's: a different sequence, fixed by the same number.
uint64_t EffectSeed(uint64_t seed) {
  uint64_t z = seed + 0x9e3779b97f4a7c15ull;  // splitmix64
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
}  // namespace

float RandomStream::Value() {
  // 2^24 + 1 steps so that 1.0 itself can come out.
  std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
  return static_cast<float>(d(gen_)) / static_cast<float>(1u << 24);
}
float RandomStream::Range(float min, float max) { return min + (max - min) * Value(); }
int RandomStream::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(gen_);
}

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
