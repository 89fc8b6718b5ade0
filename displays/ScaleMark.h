#pragma once
// The dB scales of the level meter and the peak history: seven tables of marks, one per value
// of the meter scale parameter, and the bottom of the range each one shows.

#include <array>

namespace ferrolith::displays {

struct ScaleMark {
  bool enabled = false; // the entry exists
  float dB = 0.f;
  bool line = false;  // a scale line is drawn at it
  bool label = false; // a text label is drawn at it
};

inline constexpr int kNumScales = 7;
inline constexpr int kMaxScaleMarks = 20;
inline constexpr float kScaleRangeTopDB = 6.f;

using ScaleMarkTable = std::array<ScaleMark, kMaxScaleMarks>;

// The marks of scale `scaleIndex` (0..6); an index outside gives an empty table.
const ScaleMarkTable& ScaleMarks(int scaleIndex);
// The bottom of the range of scale `scaleIndex`: -12 .. -96 dB; -12 outside 0..6.
float ScaleRangeBottom(int scaleIndex);

} // namespace ferrolith::displays
