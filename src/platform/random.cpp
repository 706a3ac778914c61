#include "platform/random.h"

namespace tw {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
}  // namespace

void Random::Seed(uint64_t seed) { Gen().seed(seed); }

float Random::Value() {
  // 2^24 + 1 steps so that 1.0 itself can come out.
  std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
  return static_cast<float>(d(Gen())) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(Gen());
}

std::mt19937_64& Random::Engine() { return Gen(); }

}  // namespace tw
