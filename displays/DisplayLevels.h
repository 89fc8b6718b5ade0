#pragma once
// Level conversions the displays share. Every value that reaches a display from outside passes
// through one of these, so a non-finite value lands on a floor instead of in a drawing.

#include <cmath>

namespace ferrolith::displays {

// The silence floor of the meter fields, in dB.
inline constexpr float kMeterFloorDB = -144.f;
// The level drawn curves give a zero magnitude: that of the smallest normal float.
inline constexpr float kCurveFloorDB = -758.5956f;
inline constexpr float kDBPerNeper = 8.685889638065037f;

// A level in dB from outside: non-finite values and values below the floor become the floor.
inline float SanitizeDB(float db, float floorDB = kMeterFloorDB) {
  if (std::isnan(db) || db < floorDB) return floorDB;
  if (std::isinf(db)) return floorDB; // +inf is as meaningless as -inf
  return db;
}

// A linear magnitude from outside: non-finite or negative values count as silence.
inline float SanitizeAmp(float x) { return std::isfinite(x) && x > 0.f ? x : 0.f; }

// 20 log10 x of a linear magnitude, the curve floor for silence.
inline float AmpToCurveDB(float x) {
  x = SanitizeAmp(x);
  return x > 0.f ? kDBPerNeper * std::log(x) : kCurveFloorDB;
}

} // namespace ferrolith::displays
