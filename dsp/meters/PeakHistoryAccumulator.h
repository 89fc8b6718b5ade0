#pragma once
// Collects the maxima of two channels over one peak-history point (2 to 100 ms) and reports each
// completed point.

#include <algorithm>
#include <array>
#include <cstdint>

namespace ferrolith {

struct PeakHistoryAccumulator {
  int32_t pointLength = 1;
  int32_t counter = 0;
  int32_t infiniteIndex = 6;
  double msPerPoint = 10.0;
  std::array<double, 2> currentMax{};
  std::array<double, 2> previousMax{};

  // speedIndex 0..5 = 2, 5, 10, 20, 50, 100 ms; any other index 10 ms.
  void Prepare(int32_t speedIndex, int32_t infinite, double rate) {
    static constexpr double kMs[6] = {2.0, 5.0, 10.0, 20.0, 50.0, 100.0};
    msPerPoint = static_cast<uint32_t>(speedIndex) < 6u ? kMs[speedIndex] : 10.0;
    pointLength = std::max<int32_t>(1, static_cast<int32_t>(msPerPoint / 1000.0 * rate));
    counter = 0;
    currentMax = {0.0, 0.0};
    infiniteIndex = infinite;
  }

  // Returns true when this call completed a point; its maxima are then in previousMax.
  bool Add(double a0, double a1) {
    bool completed = false;
    if (++counter >= pointLength) {
      counter = 0;
      previousMax = currentMax;
      currentMax = {0.0, 0.0};
      completed = true;
    }
    currentMax[0] = std::max(currentMax[0], a0);
    currentMax[1] = std::max(currentMax[1], a1);
    return completed;
  }
};

} // namespace ferrolith
