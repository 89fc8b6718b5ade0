#pragma once
// One spectrum curve's points: the bins gathered into columns two units wide on the log
// frequency axis (each column keeps its largest magnitude and the frequency of its highest
// bin), then placed in the plot with the tilt about 1 kHz. The bin-to-column table is kept
// until the rate or the plot width changes; the point storage is reused from draw to draw.

#include <vector>

#include "IGraphicsStructs.h"
#include "SpectrumAnalyzer.h"

namespace ferrolith::displays {

class SpectrumCurve {
public:
  struct Point {
    float x = 0.f, y = 0.f;
  };

  // The points of `bins` at the rate in the plot; empty when the plot is too small for a column.
  const std::vector<Point>& Build(const SpectrumAnalyzer::Bins& bins, float sampleRate,
                                  const iplug::igraphics::IRECT& plot, float tiltDBPerOctave);

private:
  void MapBins(float sampleRate, int numColumns);

  float mMappedRate = -1.f;
  int mMappedColumns = -1;
  std::vector<int> mBinColumn;
  std::vector<float> mBinFrequency;
  std::vector<float> mColumnMagnitude;
  std::vector<float> mColumnFrequency;
  std::vector<bool> mColumnUsed;
  std::vector<Point> mPoints;
};

} // namespace ferrolith::displays
