/*
 * Build calls MapBins, which recomputes the bin-to-column table only when the rate or column count
 * differs. Build then clears and refills the point list it returns by reference, so that list is
 * valid until the next Build.
 */
#include "SpectrumCurve.h"

#include <algorithm>
#include <cmath>

#include "DisplayLevels.h"
#include "SpectrumAxes.h"

namespace ferrolith::displays {

using namespace spectrum;

void SpectrumCurve::MapBins(float sampleRate, int numColumns) {
  if (sampleRate == mMappedRate && numColumns == mMappedColumns) return;
  mMappedRate = sampleRate;
  mMappedColumns = numColumns;
  mBinColumn.resize(SpectrumAnalyzer::kNumBins);
  mBinFrequency.resize(SpectrumAnalyzer::kNumBins);
  // The last bin falls on half the rate.
  const float binWidth = sampleRate * 0.5f / static_cast<float>(SpectrumAnalyzer::kNumBins - 1);
  for (int i = 0; i < SpectrumAnalyzer::kNumBins; ++i) {
    // Bin 0 is placed at 10 Hz and bins above 20 kHz at 20 kHz, which lands in column n itself.
    const float f = std::clamp(static_cast<float>(i) * binWidth, kMinFrequency, kMaxFrequency);
    const int c = static_cast<int>(FrequencyPosition(f) * static_cast<float>(numColumns));
    mBinColumn[static_cast<size_t>(i)] = std::clamp(c, 0, numColumns);
    mBinFrequency[static_cast<size_t>(i)] = f;
  }
}

const std::vector<SpectrumCurve::Point>& SpectrumCurve::Build(const SpectrumAnalyzer::Bins& bins, float sampleRate,
                                                              const iplug::igraphics::IRECT& plot, float tilt) {
  mPoints.clear();
  // Each column is two units wide: a plot 300 wide gets n = 150, and 151 column slots.
  const int n = plot.W() >= 2.f ? static_cast<int>(plot.W()) / 2 : 0;
  if (n < 1 || !(plot.H() > 0.f) || !(sampleRate > 0.f) || !std::isfinite(sampleRate)) return mPoints;
  MapBins(sampleRate, n);
  const auto columns = static_cast<size_t>(n + 1);
  mColumnMagnitude.assign(columns, 0.f);
  mColumnFrequency.assign(columns, 0.f);
  mColumnUsed.assign(columns, false);
  for (size_t i = 0; i < bins.size(); ++i) {
    const auto c = static_cast<size_t>(mBinColumn[i]);
    mColumnUsed[c] = true;
    mColumnFrequency[c] = mBinFrequency[i];
    mColumnMagnitude[c] = std::max(mColumnMagnitude[c], SanitizeAmp(bins[i]));
  }
  for (size_t c = 0; c < columns; ++c) {
    if (!mColumnUsed[c]) continue;
    const float f = mColumnFrequency[c];
    // This is log2 of f minus log2 of 1000: at 2 kHz it is 1, so a tilt of 3 adds 3 dB.
    const float octavesFrom1k = std::log10(std::max(1.f, f)) / 0.30103f - 9.965784f;
    const float db = AmpToCurveDB(mColumnMagnitude[c]) + tilt * octavesFrom1k;
    mPoints.push_back({XOfFrequency(plot, f), YOfMagnitudeDB(plot, db)});
  }
  return mPoints;
}

} // namespace ferrolith::displays
