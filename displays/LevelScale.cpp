/*
 * Turns a meter position back into dB, undoing the square law.
 */
#include "LevelScale.h"

#include <cmath>

namespace ferrolith::displays {

float LevelScale::LevelAt(float p) const {
  if (squareLaw && p >= 0.f && p <= 1.f) p = std::sqrt(p);
  return rangeMin + rangeSpan * p;
}

} // namespace ferrolith::displays
