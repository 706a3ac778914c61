// The one seedable random engine of the game.
#pragma once
#include <cstdint>
#include <random>

namespace tw {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform in [0, 1], both ends included.
  static float Value();
  // Uniform float in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform whole number in [min, max); answers min when max <= min.
  static int Range(int min, int max);
  // For code that needs a standard engine (shuffles); same stream as above.
  static std::mt19937_64& Engine();
};

}  // namespace tw
