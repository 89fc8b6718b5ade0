#pragma once
// The spectrum display's axes: frequency on a log scale from 10 Hz to 20 kHz, magnitude from
// -96 dB (bottom) to 0 dB (top), band levels from -24 dB to +24 dB.

#include <algorithm>
#include <cmath>

#include "IGraphicsStructs.h"

namespace ferrolith::displays::spectrum {

inline constexpr float kMinFrequency = 10.f;
inline constexpr float kMaxFrequency = 20000.f;
inline constexpr float kLogMin = 1.f;
inline constexpr float kLogSpan = 3.30103f; // decades from 10 Hz to 20 kHz
inline constexpr float kMagnitudeFloorDB = -96.f;
inline constexpr float kMagnitudeSpanDB = 96.f;
inline constexpr float kBandLevelMinDB = -24.f;
inline constexpr float kBandLevelSpanDB = 48.f;

// Position 0..1 of a frequency on the axis.
inline float FrequencyPosition(float f) { return (std::log10(std::max(1.f, f)) - kLogMin) / kLogSpan; }
inline float XOfFrequency(const iplug::igraphics::IRECT& p, float f) { return p.L + FrequencyPosition(f) * p.W(); }
inline float YOfMagnitudeDB(const iplug::igraphics::IRECT& p, float db) {
  return p.B - (db - kMagnitudeFloorDB) / kMagnitudeSpanDB * p.H();
}
inline float YOfBandLevel(const iplug::igraphics::IRECT& p, float db) {
  return p.B - (db - kBandLevelMinDB) / kBandLevelSpanDB * p.H();
}

} // namespace ferrolith::displays::spectrum
