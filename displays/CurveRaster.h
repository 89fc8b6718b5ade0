#pragma once
// A spectrum curve drawn straight into a layer's pixels: the smooth curve through the points
// (the same cubic pieces a path through them has), the area under it filled with a vertical
// gradient, and the curve's line. Both are antialiased by the share of each pixel they cover,
// integrated column by column over the curve's straight pieces: the curve is a function of x,
// so this is all a fill needs, where a general path rasteriser spends most of a frame sorting
// the tall, jagged edges of a spectrum. The buffers are kept from frame to frame. Main thread.

#include <cstdint>
#include <span>
#include <vector>

#include "ILayer.h"
#include "SpectrumCurve.h"

namespace ferrolith::displays {

class CurveRaster {
public:
  // Samples of the curve per pixel column, and the widest line's half thickness in pixels the
  // samples beyond the ends serve.
  static constexpr int kSubSamples = 4;
  static constexpr int kMaxHalfLinePixels = 4;

  // Lays the smooth curve through `points` (editor points, x growing) onto the pixels. False,
  // and nothing to draw, with fewer than two points, a coordinate that is not finite, or a
  // curve beside the pixels.
  bool SetCurve(std::span<const SpectrumCurve::Point> points, const iplug::igraphics::ILayerPixels& pixels);
  // Fills from the curve down to the pixels' bottom, between the curve's ends, with the
  // gradient from `top` at editor y `yTop` to `bottom` at `yBottom` (flat beyond them).
  void FillBelow(const iplug::igraphics::ILayerPixels& pixels, const iplug::igraphics::IColor& top, float yTop,
                 const iplug::igraphics::IColor& bottom, float yBottom, float blend);
  // The curve's line, `thickness` editor points wide with round joins and flat ends.
  void Stroke(const iplug::igraphics::ILayerPixels& pixels, const iplug::igraphics::IColor& color, float thickness,
              float blend);

private:
  struct Column {
    int top = 0, end = 0; // rows [top, end) have the coverage stored from `offset`
    size_t offset = 0;
    float full = 0.f; // the coverage of rows from `end` down
  };
  void Flatten(std::span<const SpectrumCurve::Point> points, const iplug::igraphics::ILayerPixels& pixels);
  void Sample(int height);
  // The weights of column c's pieces: how much of each lies between the curve's ends.
  void PieceWeights(int c, float* weights) const;
  // Adds `sign` times column c's coverage below the curve sampled in `y`, for rows [rowFrom,
  // rowTo), to `acc` (which starts at rowFrom).
  void AddCoverage(const std::vector<float>& y, int c, const float* weights, int rowFrom, int rowTo, float sign,
                   float* acc);
  void FillColumn(int c, int height, Column& column);
  void StrokeColumn(int c, int height, Column& column);
  // Blends each row's premultiplied colour over the pixels of the curve's columns as the fill
  // (or the line) covers them.
  void Composite(const iplug::igraphics::ILayerPixels& pixels, const std::vector<uint32_t>& rowColor, bool stroke);

  std::vector<float> mPathX, mPathY; // the flattened curve in pixels
  float mStartX = 0.f, mEndX = 0.f;  // the curve's ends in pixels
  int mFirstColumn = 0, mLastColumn = 0;
  int mFirstSample = 0;              // the grid position (in sub-samples) of mSamples[0]
  std::vector<float> mSamples;       // the curve at every sub-sample, kMaxHalfLinePixels beyond its columns
  std::vector<float> mUpper, mLower; // the line's edges at the same positions
  std::vector<float> mCoverage, mSteps;
  std::vector<Column> mColumns;
  std::vector<uint8_t> mBand;
  std::vector<uint32_t> mRowColor;
};

} // namespace ferrolith::displays
