#pragma once
// Spectrum curves drawn straight into a layer's pixels: the smooth curve through the points
// (the same cubic pieces a path through them has), the area under it filled with a vertical
// gradient, and the curve's line, each curve over the ones before it. Fill and line are
// antialiased by the share of each pixel they cover, integrated column by column over the
// curve's straight pieces: a curve that is a function of x needs nothing more, where a general
// path rasteriser spends most of a frame sorting the tall, jagged edges of a spectrum. All the
// curves are composited in one pass, strip by strip of columns, so the pixels under every fill
// take one blend of the fills' colours together. The buffers are kept from frame to frame.
// Main thread.

#include <cstdint>
#include <span>
#include <vector>

#include "ILayer.h"
#include "SpectrumCurve.h"

namespace ferrolith::displays {

class CurveRaster {
public:
  // Samples of a curve per pixel column, and the widest line's half thickness in pixels.
  static constexpr int kSubSamples = 4;
  static constexpr int kMaxHalfLinePixels = 4;

  struct Style {
    // The fill from the curve down to the pixels' bottom: the gradient from `fillTop` at editor
    // y `fillTopY` to `fillBottom` at `fillBottomY`, flat beyond them.
    bool filled = false;
    iplug::igraphics::IColor fillTop, fillBottom;
    float fillTopY = 0.f, fillBottomY = 0.f;
    // The line, `lineThickness` editor points wide with round joins and flat ends; none at 0.
    iplug::igraphics::IColor line;
    float lineThickness = 0.f;
    float blend = 1.f;
  };

  // Forgets the curves added so far.
  void Clear() { mUsed = 0; }
  // Adds the smooth curve through `points` (editor points, x growing) over those added before.
  // False, and nothing added, with fewer than two points, a coordinate that is not finite, or a
  // curve beside the pixels.
  bool Add(std::span<const SpectrumCurve::Point> points, const iplug::igraphics::ILayerPixels& pixels,
           const Style& style);
  // Draws the curves added since Clear over the pixels, in the order they were added.
  void Draw(const iplug::igraphics::ILayerPixels& pixels);

private:
  struct Curve {
    std::vector<float> samples;      // at every sub-sample, kMaxHalfLinePixels beyond its columns
    std::vector<float> upper, lower; // the line's edges at the same positions
    float startX = 0.f, endX = 0.f;  // the ends in pixels
    int firstColumn = 0, lastColumn = 0;
    int firstSample = 0; // the grid position (in sub-samples) of samples[0]
    bool filled = false, stroked = false;
    std::vector<uint32_t> fillColor; // premultiplied, a row each
    uint32_t lineColor = 0;
  };
  // A column of one fill or line within a strip: rows [top, end) have the coverage stored from
  // `offset`, rows from `end` down are covered by `full`.
  struct Column {
    int top = 0, end = 0;
    size_t offset = 0;
    float full = 0.f;
  };
  void Flatten(std::span<const SpectrumCurve::Point> points, const iplug::igraphics::ILayerPixels& pixels);
  void Sample(Curve& curve, int height) const;
  void Outline(Curve& curve, float radius) const;
  // The weights of column c's pieces: how much of each lies between the curve's ends.
  static void PieceWeights(const Curve& curve, int c, float* weights);
  // Adds `sign` times column c's coverage below the curve sampled in `y`, for rows [rowFrom,
  // rowTo), to `acc` (which starts at rowFrom).
  void AddCoverage(const Curve& curve, const std::vector<float>& y, int c, const float* weights, int rowFrom, int rowTo,
                   float sign, float* acc);
  Column FillColumn(const Curve& curve, int c, int height);
  Column LineColumn(const Curve& curve, int c, int height);

  std::vector<Curve> mCurves;
  size_t mUsed = 0;
  std::vector<float> mPathX, mPathY; // the flattened curve in pixels
  std::vector<float> mCoverage, mSteps;
  std::vector<Column> mColumns;
  std::vector<uint8_t> mBand, mFull;
  std::vector<uint32_t> mCombinedFill;
};

} // namespace ferrolith::displays
