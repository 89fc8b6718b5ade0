#pragma once
// The vertical dB axis of the level meter and the peak history: a range and the mapping of a
// level to a position, 0 at the bottom and 1 at the top.

#include "ScaleMark.h"

namespace ferrolith::displays {

class LevelScale {
public:
  // Inside the range the position is clamped to 0..1 and, with the square law, squared;
  // outside it runs on linearly (negative below, above 1 over the top).
  float Position(float db) const {
    float p = (db - rangeMin) / rangeSpan;
    if (squareLaw && db >= rangeMin && db <= rangeMax) {
      p = p < 0.f ? 0.f : (p > 1.f ? 1.f : p);
      p *= p;
    }
    return p;
  }
  // The level at a position, the inverse of Position inside the range.
  float LevelAt(float p) const;

  // Range of scale `scaleIndex` under the top of +6 dB.
  void SetScale(int scaleIndex) { SetRange(ScaleRangeBottom(scaleIndex), kScaleRangeTopDB); }
  void SetRange(float minDB, float maxDB) {
    rangeMin = minDB;
    rangeMax = maxDB;
    rangeSpan = maxDB - minDB;
  }

  float rangeMin = -48.f;
  float rangeMax = 0.f;
  float rangeSpan = 48.f;
  bool squareLaw = true;
};

} // namespace ferrolith::displays
