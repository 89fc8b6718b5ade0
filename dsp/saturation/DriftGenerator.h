#pragma once
// The pseudo-random source of the saturation models' drift counters: one per processing engine,
// seeded from the processor time at construction, so instances drift independently. Tests fix
// the seed to make the drift repeatable.

#include <cstdint>
#include <ctime>
#include <random>

namespace ferrolith {

class DriftGenerator {
public:
  DriftGenerator() : mEngine(static_cast<uint32_t>(std::clock())) {}
  explicit DriftGenerator(uint32_t seed) : mEngine(seed) {}

  void Seed(uint32_t seed) { mEngine.seed(seed); }

  // A drift counter start: the next draw times 999, wrapping at 32 bits.
  int32_t NextCounter() { return static_cast<int32_t>(static_cast<uint32_t>(mEngine()) * 999u); }

private:
  std::minstd_rand mEngine;
};

} // namespace ferrolith
