/*
 * Computes one peak and one RMS level over every sample of all channels pooled together, in dBFS.
 */
#include "SignalLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ferrolith::render {

namespace {

double ToDb(double amplitude) {
  return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

} // namespace

SignalLevels MeasureLevels(const std::vector<std::vector<double>>& signal, size_t from) {
  double peak = 0.0, sumSquares = 0.0;
  size_t count = 0;
  for (const auto& channel : signal)
    for (size_t i = from; i < channel.size(); ++i) {
      peak = std::max(peak, std::fabs(channel[i]));
      sumSquares += channel[i] * channel[i];
      ++count;
    }
  // The mean is taken over the pooled count; two 100-frame channels with from = 0 give 200. No
  // samples gives -infinity.
  return {ToDb(peak), ToDb(count > 0 ? std::sqrt(sumSquares / static_cast<double>(count)) : 0.0)};
}

} // namespace ferrolith::render
