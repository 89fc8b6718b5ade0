#pragma once
// What one clip stage reports about one stereo sample to the chain that ran it.

#include <array>

namespace ferrolith {

struct StageTap {
  std::array<double, 2> out{};    // after the output gain, before the decode to left/right
  std::array<double, 2> delta{};  // outputs of the two delta clips
  std::array<double, 2> gained{}; // after the input gain
  std::array<double, 2> mixed{};  // after the dry/wet mix
  double maxGained = 0.0;
};

} // namespace ferrolith
