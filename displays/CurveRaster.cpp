/*
 * Rasterises curves given as point lists into a layer of premultiplied 32-bit pixels with
 * antialiased edges. Add checks the points, Flatten turns them into a smooth polyline in pixel
 * space, Sample reads that polyline at kS positions per pixel column, and Outline widens it into a
 * stroke's edges; each accepted curve fills the next slot and raises mUsed. Draw composites all
 * stored curves in strips of 16 columns. Within each strip it blends each curve's fill and then
 * its line, in the order the curves were added, using per-column coverage on edge rows and full
 * coverage below them.
 */
#include "CurveRaster.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace ferrolith::displays {

using iplug::igraphics::IColor;
using iplug::igraphics::ILayerPixels;

namespace {

// Subsamples per pixel column: column c owns samples c*kS through c*kS + kS, and the last of these
// is shared with the next column.
constexpr int kS = CurveRaster::kSubSamples;
// Columns composited together: one cache line of pixels a row.
constexpr int kStrip = 16;
static_assert(kStrip == 16, "AnyCovered reads a strip as two 64-bit words");
// How far (in pixels) the straight pieces may stray from the true curve.
constexpr float kFlatness = 0.1f;
// Caps the number of pieces per point-to-point segment, however sharp its bend.
constexpr int kMaxPiecesPerSegment = 64;

// Each 8-bit channel of p times m / 255, rounded.
inline uint32_t ScaleChannels(uint32_t p, uint32_t m) {
  // Red and blue sit in separate 16-bit lanes, as do alpha and green after the shift, so each
  // multiply scales two channels. Adding 0x80 and then the high byte divides by 255 with rounding:
  // 255 times 128 is 32640, plus 128 is 32768, plus 128 is 32896, and shifting gives 128.
  uint32_t rb = (p & 0x00ff00ffu) * m + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  uint32_t ag = ((p >> 8) & 0x00ff00ffu) * m + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return rb | ag;
}

// Premultiplied src over dst.
inline uint32_t Over(uint32_t src, uint32_t dst) { return src + ScaleChannels(dst, 255u - (src >> 24)); }

// Rounded v / 255 for v up to 255 * 255: 65025 gives (65153 + 254) >> 8 = 255.
inline uint8_t Div255(unsigned v) { return static_cast<uint8_t>((v + 128u + ((v + 128u) >> 8)) >> 8); }

// src (premultiplied) over a strip's pixels. Byte by byte, so that the compiler turns it into
// 16-bit vector arithmetic.
void BlendStrip(uint32_t* row, uint32_t src) {
  std::array<uint32_t, kStrip> srcPixels;
  srcPixels.fill(src);
  uint8_t s[4 * kStrip];
  std::memcpy(s, srcPixels.data(), sizeof s);
  // Every pixel gets the same source, so one keep factor, 255 minus the source alpha, serves the
  // whole strip and all 16 pixels are written.
  const unsigned keep = 255u - (src >> 24);
  auto* d = reinterpret_cast<uint8_t*>(row);
  for (int b = 0; b < 4 * kStrip; ++b) d[b] = static_cast<uint8_t>(s[b] + Div255(d[b] * keep));
}

// src (premultiplied) over n pixels, each covered by its share cover[i] / 255.
void BlendCovered(uint32_t* row, uint32_t src, const uint8_t* cover, int n) {
  // A full strip takes a branch-free byte loop; a narrower strip at the right end goes pixel by
  // pixel and touches only n pixels.
  if (n == kStrip) {
    std::array<uint32_t, kStrip> srcPixels, coverPixels, keepPixels;
    const unsigned alpha = src >> 24;
    for (int i = 0; i < kStrip; ++i) {
      srcPixels[static_cast<size_t>(i)] = src;
      // Multiplying by 0x01010101 copies a coverage byte into all four channel bytes.
      coverPixels[static_cast<size_t>(i)] = cover[i] * 0x01010101u;
      // A covered pixel keeps 255 minus alpha times coverage of its old value: alpha 255 at
      // coverage 128 keeps 127.
      keepPixels[static_cast<size_t>(i)] = (255u - Div255(alpha * cover[i])) * 0x01010101u;
    }
    uint8_t s[4 * kStrip], c[4 * kStrip], keep[4 * kStrip];
    std::memcpy(s, srcPixels.data(), sizeof s);
    std::memcpy(c, coverPixels.data(), sizeof c);
    std::memcpy(keep, keepPixels.data(), sizeof keep);
    auto* d = reinterpret_cast<uint8_t*>(row);
    for (int b = 0; b < 4 * kStrip; ++b) d[b] = static_cast<uint8_t>(Div255(s[b] * c[b]) + Div255(d[b] * keep[b]));
    return;
  }
  for (int i = 0; i < n; ++i)
    if (cover[i]) row[i] = Over(ScaleChannels(src, cover[i]), row[i]);
}

// True when any of a strip's coverages is above zero.
inline bool AnyCovered(const uint8_t* cover) {
  // Reads 16 bytes, so every caller passes a whole strip of coverage, even when fewer columns are
  // drawn.
  uint64_t a, b;
  std::memcpy(&a, cover, 8);
  std::memcpy(&b, cover + 8, 8);
  return (a | b) != 0;
}

// A coverage as the nearest of 256 levels, counted in half levels to round.
inline uint8_t ToByte(float coverage) {
  // Scaling by 510 counts half levels, and adding one then halving rounds: 0.5 gives 255 + 1 =
  // 256, so 128, and 1 gives 511 >> 1 = 255.
  const int halves = static_cast<int>(std::clamp(coverage, 0.f, 1.f) * 510.f) + 1;
  return static_cast<uint8_t>(halves >> 1);
}

uint32_t Premultiplied(float r, float g, float b, float a) {
  // Colour channels are multiplied by alpha before rounding, and alpha is packed into the top
  // byte, where Over and the blend functions read it.
  auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(std::lround(v * 255.f), 0L, 255L)); };
  return channel(a) << 24 | channel(r * a) << 16 | channel(g * a) << 8 | channel(b * a);
}

// The integral of min(1, max(0, 1 - u)) from 0 to u: the covered height of a pixel row whose
// top the curve passes u below.
inline float CoveredIntegral(float u) { return u <= 0.f ? u : (u >= 1.f ? 0.5f : u - 0.5f * u * u); }

// The mean coverage of pixel row `row` below a straight piece running between heights lo and hi.
// `inverse` is 1 / (hi - lo), or 0 for a flat piece.
inline float MeanCoverage(float lo, float hi, float inverse, int row) {
  // a and b measure the piece's ends from the row's top edge; rows grow downward, so coverage is
  // the part of the row below the curve.
  const float a = lo - static_cast<float>(row), b = hi - static_cast<float>(row);
  // A flat piece covers one minus its mean depth into the row: a piece at row + 0.25 covers 0.75.
  if (inverse == 0.f) return std::clamp(1.f - 0.5f * (a + b), 0.f, 1.f);
  return (CoveredIntegral(b) - CoveredIntegral(a)) * inverse;
}

inline int FloorRow(float y) { return static_cast<int>(std::floor(y)); }

} // namespace

// Returns false and leaves mUsed unchanged for fewer than two points, an empty layer, nothing to
// draw, a non-finite coordinate or no columns inside the layer; a slot already emplaced is then
// reused by the next Add.
bool CurveRaster::Add(std::span<const SpectrumCurve::Point> points, const ILayerPixels& pixels, const Style& style) {
  if (points.size() < 2 || pixels.Empty() || (!style.filled && !(style.lineThickness > 0.f))) return false;
  for (const auto& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  Flatten(points, pixels);
  // Slots grow only when all are in use, so reused curves keep their vectors' storage.
  if (mUsed == mCurves.size()) mCurves.emplace_back();
  Curve& curve = mCurves[mUsed];
  curve.startX = mPathX.front();
  curve.endX = mPathX.back();
  // Path x never decreases, so this rejects only a path whose x is the same everywhere.
  if (!(curve.endX > curve.startX)) return false;
  // Columns are clipped to the layer: startX 10.3 and endX 50.7 on a 40-pixel layer give columns
  // 10 up to 40, exclusive.
  curve.firstColumn = std::max(0, static_cast<int>(std::floor(curve.startX)));
  curve.lastColumn = std::min(pixels.width, static_cast<int>(std::ceil(curve.endX)));
  if (curve.lastColumn <= curve.firstColumn) return false;
  Sample(curve, pixels.height);
  const float blend = std::clamp(style.blend, 0.f, 1.f);
  curve.filled = style.filled;
  if (curve.filled) {
    curve.fillColor.resize(static_cast<size_t>(pixels.height));
    const IColor &top = style.fillTop, &bottom = style.fillBottom;
    const float span = style.fillTopY - style.fillBottomY;
    for (int r = 0; r < pixels.height; ++r) {
      // Row centres are mapped back to curve units: t is 0 at fillBottomY and 1 at fillTopY, and a
      // zero span takes the top colour.
      const float y = (static_cast<float>(r) + 0.5f - pixels.offsetY) / pixels.scaleY;
      const float t = span != 0.f ? std::clamp((y - style.fillBottomY) / span, 0.f, 1.f) : 1.f;
      auto mix = [t](int from, int to) {
        return (static_cast<float>(from) + t * static_cast<float>(to - from)) / 255.f;
      };
      // blend scales only alpha; Premultiplied then scales the colour channels with it.
      curve.fillColor[static_cast<size_t>(r)] =
          Premultiplied(mix(bottom.R, top.R), mix(bottom.G, top.G), mix(bottom.B, top.B), mix(bottom.A, top.A) * blend);
    }
  }
  curve.stroked = style.lineThickness > 0.f;
  if (curve.stroked) {
    // Half the thickness in pixels, capped at kMaxHalfLinePixels because Sample pads the curve by
    // that many columns and Outline's table is sized for it.
    Outline(curve, std::min(0.5f * style.lineThickness * pixels.scaleX, static_cast<float>(kMaxHalfLinePixels)));
    const IColor& c = style.line;
    curve.lineColor = Premultiplied(static_cast<float>(c.R) / 255.f, static_cast<float>(c.G) / 255.f,
                                    static_cast<float>(c.B) / 255.f, static_cast<float>(c.A) / 255.f * blend);
  }
  ++mUsed;
  return true;
}

// Each segment between points becomes a cubic Bézier whose handles run a quarter of the way along
// the line joining its outer neighbours, with the end points serving as their own neighbours; each
// cubic is cut into straight pieces in pixel coordinates.
void CurveRaster::Flatten(std::span<const SpectrumCurve::Point> points, const ILayerPixels& pixels) {
  mPathX.clear();
  mPathY.clear();
  const size_t n = points.size();
  auto x = [&](size_t i) { return points[i].x * pixels.scaleX + pixels.offsetX; };
  auto y = [&](size_t i) { return points[i].y * pixels.scaleY + pixels.offsetY; };
  mPathX.push_back(x(0));
  mPathY.push_back(y(0));
  for (size_t j = 0; j + 1 < n; ++j) {
    const size_t prev = j == 0 ? 0 : j - 1, next = std::min(j + 2, n - 1);
    const float ax = x(j), ay = y(j), bx = x(j + 1), by = y(j + 1);
    const float c1x = ax + (bx - x(prev)) / 4.f, c1y = ay + (by - y(prev)) / 4.f;
    const float c2x = bx - (x(next) - ax) / 4.f, c2y = by - (y(next) - ay) / 4.f;
    // The bend of the piece bounds how far its chords stray from it.
    const float bend = std::max(std::hypot(ax - 2.f * c1x + c2x, ay - 2.f * c1y + c2y),
                                std::hypot(c1x - 2.f * c2x + bx, c1y - 2.f * c2y + by));
    // The piece count grows with the square root of the bend: a bend of 3 pixels gives
    // ceil(sqrt(22.5)) = 5 pieces.
    const int pieces =
        std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75f * bend / kFlatness))), 1, kMaxPiecesPerSegment);
    for (int s = 1; s <= pieces; ++s) {
      const float t = static_cast<float>(s) / static_cast<float>(pieces), u = 1.f - t;
      const float w0 = u * u * u, w1 = 3.f * u * u * t, w2 = 3.f * u * t * t, w3 = t * t * t;
      // A piece whose handles reach back in x would loop; the curve stays a function of x.
      mPathX.push_back(std::max(mPathX.back(), w0 * ax + w1 * c1x + w2 * c2x + w3 * bx));
      mPathY.push_back(w0 * ay + w1 * c1y + w2 * c2y + w3 * by);
    }
  }
}

// Samples run kMaxHalfLinePixels columns past the curve on each side, so Outline sees the
// neighbours of edge columns; the range is inclusive, which gives every column kS + 1 samples.
void CurveRaster::Sample(Curve& curve, int height) const {
  curve.firstSample = (curve.firstColumn - kMaxHalfLinePixels) * kS;
  const int last = (curve.lastColumn + kMaxHalfLinePixels) * kS;
  curve.samples.resize(static_cast<size_t>(last - curve.firstSample + 1));
  // Far beyond the pixels a curve only needs to stay beyond them.
  const float margin = static_cast<float>(height) + 2.f;
  const size_t n = mPathX.size();
  size_t seg = 0;
  for (int k = curve.firstSample; k <= last; ++k) {
    const float x = static_cast<float>(k) / static_cast<float>(kS);
    while (seg + 2 < n && mPathX[seg + 1] < x) ++seg;
    float y;
    if (x <= mPathX.front()) y = mPathY.front();
    else if (x >= mPathX.back()) y = mPathY.back();
    else {
      const float x0 = mPathX[seg], x1 = mPathX[seg + 1];
      // A zero-width segment, where Flatten held x, takes the height of its right end.
      y = x1 > x0 ? mPathY[seg] + (mPathY[seg + 1] - mPathY[seg]) * (x - x0) / (x1 - x0) : mPathY[seg + 1];
    }
    curve.samples[static_cast<size_t>(k - curve.firstSample)] =
        std::clamp(y, -margin, static_cast<float>(height) + margin);
  }
}

void CurveRaster::Outline(Curve& curve, float radius) const {
  // The line's edges: the nearest points of the discs of its radius around the curve.
  const int reach = static_cast<int>(radius * kS);
  std::array<float, 2 * kMaxHalfLinePixels * kS + 1> rise{};
  for (int d = -reach; d <= reach; ++d) {
    const float dx = static_cast<float>(d) / kS;
    // rise holds the disc's half-height at each offset: at radius 1, offset 0 gives 1 and offset
    // 0.6 gives 0.8.
    rise[static_cast<size_t>(d + reach)] = std::sqrt(std::max(0.f, radius * radius - dx * dx));
  }
  const int n = static_cast<int>(curve.samples.size());
  curve.upper.resize(curve.samples.size());
  curve.lower.resize(curve.samples.size());
  for (int k = 0; k < n; ++k) {
    float upper = std::numeric_limits<float>::max(), lower = std::numeric_limits<float>::lowest();
    for (int d = std::max(-reach, -k); d <= reach && k + d < n; ++d) {
      const float y = curve.samples[static_cast<size_t>(k + d)], h = rise[static_cast<size_t>(d + reach)];
      // Rows grow downward, so the upper edge is the smallest y - rise and the lower edge is the
      // largest y + rise.
      upper = std::min(upper, y - h);
      lower = std::max(lower, y + h);
    }
    curve.upper[static_cast<size_t>(k)] = upper;
    curve.lower[static_cast<size_t>(k)] = lower;
  }
}

void CurveRaster::PieceWeights(const Curve& curve, int c, float* weights) {
  for (int i = 0; i < kS; ++i) {
    const float x0 = static_cast<float>(c) + static_cast<float>(i) / kS, x1 = x0 + 1.f / kS;
    // A piece's weight is the part of its x span that lies inside startX..endX, so a column wholly
    // inside the curve has weights summing to 1.
    weights[i] = std::max(0.f, std::min(x1, curve.endX) - std::max(x0, curve.startX));
  }
}

void CurveRaster::AddCoverage(const Curve& curve, const std::vector<float>& y, int c, const float* weights, int rowFrom,
                              int rowTo, float sign, float* acc) {
  const float* s = y.data() + (c * kS - curve.firstSample);
  // Rows wholly below a piece take its whole weight: collected as steps, summed once.
  mSteps.assign(static_cast<size_t>(rowTo - rowFrom + 1), 0.f);
  for (int i = 0; i < kS; ++i) {
    if (!(weights[i] > 0.f)) continue;
    // Only each piece's vertical extent matters; sign -1 subtracts, as it does for a line's lower
    // edge.
    const float lo = std::min(s[i], s[i + 1]), hi = std::max(s[i], s[i + 1]), w = sign * weights[i];
    const int r0 = FloorRow(lo), r1 = FloorRow(hi);
    const float inverse = hi - lo < 1e-3f ? 0.f : 1.f / (hi - lo);
    const int from = std::max(rowFrom, r0), to = std::min(r1, rowTo - 1);
    if (from <= to) acc[from - rowFrom] += w * MeanCoverage(lo, hi, inverse, from);
    // The rows the piece crosses from top to bottom: their coverage grows linearly.
    const float slope = w * inverse, base = w * (0.5f - lo) * inverse;
    for (int r = from + 1; r < to; ++r) acc[r - rowFrom] += base + slope * static_cast<float>(r);
    if (to > from) acc[to - rowFrom] += w * MeanCoverage(lo, hi, inverse, to);
    // Rows from r1 + 1 downward lie wholly below the piece. The step is clamped into range, so a
    // step landing at rowTo sits in the extra slot and is never summed.
    mSteps[static_cast<size_t>(std::clamp(r1 + 1, rowFrom, rowTo) - rowFrom)] += w;
  }
  float step = 0.f;
  for (int r = rowFrom; r < rowTo; ++r) {
    step += mSteps[static_cast<size_t>(r - rowFrom)];
    acc[r - rowFrom] += step;
  }
}

// Rows top..end of column c get partial coverage appended to mCoverage at offset; rows from end
// downward are covered at full, the column's total weight.
CurveRaster::Column CurveRaster::FillColumn(const Curve& curve, int c, int height) {
  float weights[kS];
  PieceWeights(curve, c, weights);
  const float* s = curve.samples.data() + (c * kS - curve.firstSample);
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest(), total = 0.f;
  for (int i = 0; i < kS; ++i) {
    if (!(weights[i] > 0.f)) continue;
    lo = std::min({lo, s[i], s[i + 1]});
    hi = std::max({hi, s[i], s[i + 1]});
    total += weights[i];
  }
  // A column with no weighted piece stays empty, with top and end at height and full at 0.
  Column column{height, height, mCoverage.size(), 0.f};
  if (!(total > 0.f)) return column;
  // For a curve above the layer the rows start at 0, and AddCoverage folds the steps above into
  // row 0.
  column.top = std::clamp(FloorRow(lo), 0, height);
  column.end = std::clamp(FloorRow(hi) + 1, column.top, height);
  column.full = total;
  mCoverage.resize(column.offset + static_cast<size_t>(column.end - column.top), 0.f);
  AddCoverage(curve, curve.samples, c, weights, column.top, column.end, 1.f, mCoverage.data() + column.offset);
  return column;
}

// Line coverage spans from the upper edge's highest row to the lower edge's deepest; full stays 0,
// so nothing lies below a line.
CurveRaster::Column CurveRaster::LineColumn(const Curve& curve, int c, int height) {
  float weights[kS];
  PieceWeights(curve, c, weights);
  const float* u = curve.upper.data() + (c * kS - curve.firstSample);
  const float* l = curve.lower.data() + (c * kS - curve.firstSample);
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  bool any = false;
  for (int i = 0; i < kS; ++i) {
    if (!(weights[i] > 0.f)) continue;
    lo = std::min({lo, u[i], u[i + 1]});
    hi = std::max({hi, l[i], l[i + 1]});
    any = true;
  }
  Column column{height, height, mCoverage.size(), 0.f};
  if (!any) return column;
  column.top = std::clamp(FloorRow(lo), 0, height);
  column.end = std::clamp(FloorRow(hi) + 1, column.top, height);
  mCoverage.resize(column.offset + static_cast<size_t>(column.end - column.top), 0.f);
  // The line covers what lies below its upper edge and not below its lower edge.
  float* acc = mCoverage.data() + column.offset;
  AddCoverage(curve, curve.upper, c, weights, column.top, column.end, 1.f, acc);
  AddCoverage(curve, curve.lower, c, weights, column.top, column.end, -1.f, acc);
  return column;
}

// Within a strip the parts blend in order, so each curve's fill lies under its line and later
// curves lie over earlier ones.
void CurveRaster::Draw(const ILayerPixels& pixels) {
  if (pixels.Empty() || mUsed == 0) return;
  const int height = pixels.height;
  // Each curve has two parts, its fill and then its line.
  const size_t parts = 2 * mUsed;
  int first = INT_MAX, last = INT_MIN;
  // Holds, per row, every fill composited in order, for strips where all fills cover every column.
  mCombinedFill.assign(static_cast<size_t>(height), 0u);
  for (size_t k = 0; k < mUsed; ++k) {
    const Curve& curve = mCurves[k];
    first = std::min(first, curve.firstColumn);
    last = std::max(last, curve.lastColumn);
    if (curve.filled)
      for (size_t r = 0; r < static_cast<size_t>(height); ++r)
        mCombinedFill[r] = Over(curve.fillColor[r], mCombinedFill[r]);
  }
  mColumns.resize(parts * kStrip);
  mFull.resize(parts * kStrip);
  // Strips span from the leftmost curve start to the rightmost end; the last strip may be only n
  // columns wide.
  for (int from = first; from < last; from += kStrip) {
    const int n = std::min(kStrip, last - from);
    mCoverage.clear();
    int bandTop = height, bandEnd = 0;
    for (size_t part = 0; part < parts; ++part) {
      const Curve& curve = mCurves[part / 2];
      const bool line = part % 2 == 1;
      for (int i = 0; i < kStrip; ++i) {
        const int c = from + i;
        const bool drawn =
            i < n && c >= curve.firstColumn && c < curve.lastColumn && (line ? curve.stroked : curve.filled);
        Column& column = mColumns[part * kStrip + static_cast<size_t>(i)];
        // A column outside the curve, past n, or belonging to a part the curve lacks is empty,
        // with top and end at height and full at 0.
        column = !drawn ? Column{height, height, 0, 0.f}
                 : line ? LineColumn(curve, c, height)
                        : FillColumn(curve, c, height);
        mFull[part * kStrip + static_cast<size_t>(i)] = ToByte(column.full);
        bandTop = std::min(bandTop, column.top);
        bandEnd = std::max(bandEnd, column.end);
      }
    }
    // When no column has edge rows, bandTop stays at height; lifting bandEnd to it keeps the band
    // at zero rows.
    bandEnd = std::max(bandEnd, bandTop);
    // The rows where the edges lie, each pixel with its own coverage by each part.
    const auto rows = static_cast<size_t>(bandEnd - bandTop);
    // The layout is part, then row, then 16 columns, so each part's row is one 16-byte strip for
    // AnyCovered and BlendCovered.
    mBand.assign(parts * rows * kStrip, 0);
    // With no rows the band is empty, and its data() may be null: no pointer into it is formed.
    for (size_t part = 0; rows > 0 && part < parts; ++part)
      for (int i = 0; i < n; ++i) {
        const Column& column = mColumns[part * kStrip + static_cast<size_t>(i)];
        uint8_t* cover = mBand.data() + part * rows * kStrip + static_cast<size_t>(i);
        for (int r = column.top; r < column.end; ++r)
          cover[static_cast<size_t>(r - bandTop) * kStrip] =
              ToByte(mCoverage[column.offset + static_cast<size_t>(r - column.top)]);
        // Band rows below a column's edges take its full coverage, which is 0 for a line.
        for (int r = column.end; r < bandEnd; ++r)
          cover[static_cast<size_t>(r - bandTop) * kStrip] = mFull[part * kStrip + static_cast<size_t>(i)];
      }
    for (int r = bandTop; r < bandEnd; ++r) {
      uint32_t* row = pixels.data + static_cast<ptrdiff_t>(r) * pixels.stride + from;
      for (size_t part = 0; part < parts; ++part) {
        const uint8_t* cover = mBand.data() + (part * rows + static_cast<size_t>(r - bandTop)) * kStrip;
        if (!AnyCovered(cover)) continue;
        const Curve& curve = mCurves[part / 2];
        BlendCovered(row, part % 2 == 1 ? curve.lineColor : curve.fillColor[static_cast<size_t>(r)], cover, n);
      }
    }
    // Below the band only the fills remain, each column at its full coverage: where every
    // fill covers the whole strip they blend as one colour.
    bool whole = n == kStrip, none = true;
    // A strip narrower than 16 columns never blends as one, since BlendStrip writes all 16 pixels.
    for (size_t part = 0; part < parts; part += 2) {
      if (!mCurves[part / 2].filled) continue;
      const uint8_t* full = mFull.data() + part * kStrip;
      whole = whole && std::all_of(full, full + kStrip, [](uint8_t f) { return f == 255; });
      none = none && !AnyCovered(full);
    }
    // When no fill reaches below the band, the rows below need no blending.
    if (none) continue;
    for (int r = bandEnd; r < height; ++r) {
      uint32_t* row = pixels.data + static_cast<ptrdiff_t>(r) * pixels.stride + from;
      if (whole) {
        // mCombinedFill already composites every fill in order, so one blend stands in for the
        // per-fill blends.
        BlendStrip(row, mCombinedFill[static_cast<size_t>(r)]);
        continue;
      }
      for (size_t part = 0; part < parts; part += 2) {
        const uint8_t* full = mFull.data() + part * kStrip;
        // Otherwise each fill with any coverage blends at its columns' full coverage, in curve
        // order.
        if (mCurves[part / 2].filled && AnyCovered(full))
          BlendCovered(row, mCurves[part / 2].fillColor[static_cast<size_t>(r)], full, n);
      }
    }
  }
}

} // namespace ferrolith::displays
