// The game's two seedable random streams: one for what the game decides, one for how it looks.
#pragma once
#include <cstdint>
#include <random>

namespace tw {

// One seedable stream of draws. Code whose draws must not hang on what else drew before it (the
// puzzle rules, the level tools dealing on many threads) takes a stream by reference; the game hands
// it Random::Stream(), a tool or a test its own.
class RandomStream {
 public:
  explicit RandomStream(uint64_t seed) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform float in [min, max], both ends included.
  float Range(float min, float max);
  // Uniform whole number in [min, max); answers min when max <= min.
  int Range(int min, int max);
  std::mt19937_64& Engine() { return gen_; }

 private:
  std::mt19937_64 gen_;
};

// Game decisions: deals, opponents' waits, chest contents, reels. A replay with the same seed meets
// the same draws, whatever animations ran in between.
class Random {
 public:
  // Seeds this stream, and the effect stream from the same number.
  static void Seed(uint64_t seed);
  // Uniform in [0, 1], both ends included.
  static float Value();
  // Uniform float in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform whole number in [min, max); answers min when max <= min.
  static int Range(int min, int max);
  // For code that needs a standard engine (shuffles); same stream as above.
  static std::mt19937_64& Engine();
  // The stream itself, for code that takes its stream as an argument (the rules).
  static RandomStream& Stream();
};

// Cosmetic effects only (shakes, particles, jitter): their own stream, so an animation never moves
// a game draw. Same calls as Random.
class EffectRandom {
 public:
  static void Seed(uint64_t seed);
  static float Value();
  static float Range(float min, float max);
  static int Range(int min, int max);
};

}  // namespace tw
