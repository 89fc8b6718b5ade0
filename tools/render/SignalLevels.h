#pragma once
// Peak and RMS level of a multichannel signal in dBFS, over all channels together.

#include <cstddef>
#include <vector>

namespace ferrolith::render {

struct SignalLevels {
  double peakDbfs; // -infinity for silence
  double rmsDbfs;  // -infinity for silence
};

// Levels of `signal` from frame `from` on (the frames before are left out).
SignalLevels MeasureLevels(const std::vector<std::vector<double>>& signal, std::size_t from = 0);

} // namespace ferrolith::render
