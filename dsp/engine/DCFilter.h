#pragma once
// One-pole DC blocker, y = 0.999 y1 + x - x1.

#include <cmath>

namespace ferrolith {

struct DCFilter {
  double x1 = 0.0;
  double y1 = 0.0;
  double coefficient = 0.999;

  void Reset() {
    x1 = 0.0;
    y1 = 0.0;
    coefficient = 0.999;
  }

  double Process(double x) {
    if (!std::isfinite(x)) x = 0.0;
    double y = coefficient * y1 + x - x1;
    if (!std::isfinite(y)) {
      // Only reachable with samples near the double range; start over rather than stay stuck.
      x1 = 0.0;
      y1 = 0.0;
      return 0.0;
    }
    y1 = y;
    x1 = x;
    return y;
  }
};

} // namespace ferrolith
