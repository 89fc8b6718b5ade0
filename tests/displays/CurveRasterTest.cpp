// The spectrum's curves drawn straight into pixels: the same picture as the smooth path filled
// and stroked by Cairo, the fill's edge on the curve with the edge pixel partly covered, the
// line as thick as asked, nothing beside the curve's ends or for curves it cannot draw, and a
// spectrum's bins landing at their levels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "CurveRaster.h"
#include "DisplayFixture.h"
#include "DisplayLevels.h"
#include "SpectrumAxes.h"

using namespace ferrolith;

using namespace ferrolith_test;
using ferrolith::displays::CurveRaster;
using ferrolith::displays::SpectrumAnalyzer;
using ferrolith::displays::SpectrumCurve;
using iplug::igraphics::IColor;
using iplug::igraphics::IFillPattern;
using iplug::igraphics::IGraphics;
using iplug::igraphics::ILayer;
using iplug::igraphics::ILayerPixels;
using iplug::igraphics::IRECT;
using Points = std::vector<SpectrumCurve::Point>;

namespace {

const IColor kFill{64, 115, 120, 125}, kLine{255, 175, 180, 185};

CurveRaster::Style SpectrumStyle(const IRECT& p, bool filled) {
  CurveRaster::Style s;
  s.filled = filled;
  s.fillTop = kFill;
  s.fillTopY = p.T;
  s.fillBottom = IColor(25, kFill.R, kFill.G, kFill.B);
  s.fillBottomY = p.B;
  s.line = kLine;
  s.lineThickness = 1.f;
  return s;
}

// Draws curves into a layer over its plot, through Cairo's paths as the display used to, or
// through the raster.
class CurveProbe : public iplug::igraphics::IControl {
public:
  CurveProbe(const IRECT& bounds, std::vector<std::pair<Points, bool>> curves, bool raster)
      : IControl(bounds), mCurves(std::move(curves)), mRaster(raster) {}

  void Draw(IGraphics& g) override {
    const IRECT& p = GetRECT();
    g.StartLayer(mLayer, p);
    if (mRaster) {
      const ILayerPixels pixels = g.LayerPixels();
      CurveRaster raster;
      for (const auto& [points, filled] : mCurves) raster.Add(points, pixels, SpectrumStyle(p, filled));
      raster.Draw(pixels);
    } else {
      for (const auto& [points, filled] : mCurves) DrawPath(g, points, filled);
    }
    g.EndLayer();
    g.DrawLayer(mLayer);
  }

private:
  void DrawPath(IGraphics& g, const Points& points, bool filled) {
    const IRECT& p = GetRECT();
    const size_t count = points.size();
    auto smoothPath = [&] {
      g.PathMoveTo(points[0].x, points[0].y);
      for (size_t j = 0; j + 1 < count; ++j) {
        const auto& prev = points[j == 0 ? 0 : j - 1];
        const auto& a = points[j];
        const auto& b = points[j + 1];
        const auto& next = points[std::min(j + 2, count - 1)];
        g.PathCubicBezierTo(a.x + (b.x - prev.x) / 4.f, a.y + (b.y - prev.y) / 4.f, b.x - (next.x - a.x) / 4.f,
                            b.y - (next.y - a.y) / 4.f, b.x, b.y);
      }
    };
    if (filled) {
      smoothPath();
      g.PathLineTo(p.R, p.B + 1.f);
      g.PathLineTo(p.L, p.B + 1.f);
      g.PathClose();
      g.PathFill(IFillPattern::CreateLinearGradient(p.L, p.B, p.L, p.T,
                                                    {{IColor(25, kFill.R, kFill.G, kFill.B), 0.f}, {kFill, 1.f}}));
    }
    smoothPath();
    g.PathStroke(IFillPattern(kLine), 1.f);
  }

  ILayer mLayer;
  std::vector<std::pair<Points, bool>> mCurves;
  bool mRaster;
};

// A spectrum-like curve: a point every two units, a random walk with jumps, a tall narrow peak,
// a flat stretch and a run off the top.
Points JaggedCurve(const IRECT& p, uint32_t seed) {
  Points points;
  float y = p.MH();
  int i = 0;
  for (float x = p.L; x <= p.R; x += 2.f, ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float r = static_cast<float>(seed >> 8) / 16777216.f - 0.5f;
    y = std::clamp(y + r * (i % 7 == 0 ? 80.f : 12.f), p.T + 10.f, p.B + 20.f);
    float shown = y;
    if (i > 40 && i < 60) shown = p.B - 0.3f * p.H();
    if (i == 80) shown = p.T + 2.f;
    if (i > 120 && i < 126) shown = p.T - 30.f;
    points.push_back({x, shown});
  }
  points.push_back({p.R, y}); // as the spectrum's, the curve spans the plot
  return points;
}

struct RasterVersusPath : ::testing::TestWithParam<float> {};

TEST_P(RasterVersusPath, DrawsWhatThePathsDrew) {
  const IRECT plot(40.3f, 30.f, 440.f, 230.f);
  const std::vector<std::pair<Points, bool>> curves{{JaggedCurve(plot, 7), false},
                                                    {JaggedCurve(plot, 1), true},
                                                    {JaggedCurve(plot, 2), true}};
  DisplayTestDelegate dlg;
  HeadlessEditor path(dlg, GetParam(), 480, 260), raster(dlg, GetParam(), 480, 260);
  path.Attach(new CurveProbe(plot, curves, false));
  raster.Attach(new CurveProbe(plot, curves, true));
  path.view.RenderAll();
  raster.view.RenderAll();
  double sum = 0.0;
  int pixels = 0, off = 0;
  for (int y = 0; y < path.view.PixelHeight(); ++y)
    for (int x = 0; x < path.view.PixelWidth(); ++x) {
      const IColor a = path.view.Pixel(x, y), b = raster.view.Pixel(x, y);
      const int d = std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
      sum += d;
      off += d > 12;
      ++pixels;
    }
  // Both antialias; they differ by a level or two along edges and a little more on the
  // steepest ones, where Cairo samples the pixels and the raster integrates them.
  EXPECT_LT(sum / pixels, 0.25);
  EXPECT_LT(off, pixels / 1000) << off << " of " << pixels << " pixels differ by more than 12 levels";
}

INSTANTIATE_TEST_SUITE_P(Scales, RasterVersusPath, ::testing::Values(1.f, 2.f));

// Pixels in memory, one pixel a unit.
struct Canvas {
  Canvas(int w, int h, float scale = 1.f) : data(static_cast<size_t>(w * h), 0u) {
    pixels.data = data.data();
    pixels.stride = pixels.width = w;
    pixels.height = h;
    pixels.scaleX = pixels.scaleY = scale;
  }
  uint32_t At(int x, int y) const { return data[static_cast<size_t>(y * pixels.width + x)]; }
  int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
  bool Blank() const {
    return std::all_of(data.begin(), data.end(), [](uint32_t p) { return p == 0u; });
  }
  std::vector<uint32_t> data;
  ILayerPixels pixels;
};

CurveRaster::Style Solid(bool filled, float thickness) {
  CurveRaster::Style s;
  s.filled = filled;
  s.fillTop = s.fillBottom = s.line = IColor(255, 255, 255, 255);
  s.lineThickness = thickness;
  return s;
}

TEST(CurveRaster, FillStartsOnTheCurveWithItsEdgePixelPartlyCovered) {
  Canvas c(40, 30);
  CurveRaster raster;
  ASSERT_TRUE(raster.Add(Points{{0.f, 10.25f}, {20.f, 10.25f}, {40.f, 10.25f}}, c.pixels, Solid(true, 0.f)));
  raster.Draw(c.pixels);
  for (int x : {0, 13, 39}) {
    EXPECT_EQ(c.Alpha(x, 9), 0) << x;
    EXPECT_NEAR(c.Alpha(x, 10), 191, 2) << x; // three quarters of the pixel lie below the curve
    EXPECT_EQ(c.Alpha(x, 11), 255) << x;
    EXPECT_EQ(c.Alpha(x, 29), 255) << x;
  }
}

TEST(CurveRaster, FillStaysBetweenTheCurvesEnds) {
  Canvas c(40, 30);
  CurveRaster raster;
  ASSERT_TRUE(raster.Add(Points{{10.5f, 5.f}, {30.f, 5.f}}, c.pixels, Solid(true, 0.f)));
  raster.Draw(c.pixels);
  EXPECT_EQ(c.Alpha(9, 20), 0);
  EXPECT_NEAR(c.Alpha(10, 20), 128, 2); // the end halves the column
  EXPECT_EQ(c.Alpha(11, 20), 255);
  EXPECT_EQ(c.Alpha(29, 20), 255);
  EXPECT_EQ(c.Alpha(30, 20), 0);
}

TEST(CurveRaster, LineIsAsThickAsAskedAtEveryScale) {
  const struct {
    float scale, y, thickness;
    int firstRow, lastRow; // fully covered rows in pixels
  } cases[] = {{1.f, 10.f, 2.f, 9, 10}, {1.f, 10.5f, 1.f, 10, 10}, {2.f, 10.f, 1.f, 19, 20}, {2.f, 5.f, 3.f, 7, 12}};
  for (const auto& k : cases) {
    Canvas c(60, 40);
    c.pixels.scaleX = c.pixels.scaleY = k.scale;
    CurveRaster raster;
    ASSERT_TRUE(raster.Add(Points{{0.f, k.y}, {30.f, k.y}}, c.pixels, Solid(false, k.thickness)));
    raster.Draw(c.pixels);
    const int x = static_cast<int>(10.f * k.scale);
    for (int row = 0; row < 40; ++row) {
      const bool inside = row >= k.firstRow && row <= k.lastRow;
      EXPECT_NEAR(c.Alpha(x, row), inside ? 255 : 0, 3) << "scale " << k.scale << " row " << row;
    }
  }
}

TEST(CurveRaster, DrawsNothingForCurvesItCannotDraw) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Points curves[] = {{},
                           {{5.f, 5.f}},
                           {{0.f, 5.f}, {nan, 5.f}, {20.f, 5.f}},
                           {{0.f, 5.f}, {20.f, inf}},
                           {{5.f, 5.f}, {5.f, 9.f}},     // no width
                           {{-30.f, 5.f}, {-1.f, 5.f}},  // beside the pixels
                           {{0.f, 45.f}, {20.f, 45.f}}}; // below them
  for (const auto& points : curves) {
    Canvas c(20, 30);
    CurveRaster raster;
    raster.Add(points, c.pixels, Solid(true, 1.f));
    raster.Draw(c.pixels);
    EXPECT_TRUE(c.Blank()) << points.size() << " points";
  }
  Canvas none(0, 0);
  CurveRaster raster;
  EXPECT_FALSE(raster.Add(Points{{0.f, 5.f}, {20.f, 5.f}}, none.pixels, Solid(true, 1.f)));
}

TEST(CurveRaster, CurveAboveThePixelsFillsThemAll) {
  Canvas c(20, 30);
  CurveRaster raster;
  ASSERT_TRUE(raster.Add(Points{{0.f, -50.f}, {20.f, -80.f}}, c.pixels, Solid(true, 1.f)));
  raster.Draw(c.pixels);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(c.Alpha(x, y), 255) << x << "," << y;
}

// A spectrum's bins through the display's curve and the raster, in a plot of the pixels.
struct SpectrumBins : ::testing::TestWithParam<float> {
  SpectrumAnalyzer::Bins bins{};
  // The first row (in points) from the top whose fill covers more than `share` of the pixel.
  float FillTop(const Canvas& c, float frequency, const IRECT& p, float share = 0.5f) const {
    const float s = GetParam();
    const int x = static_cast<int>(displays::spectrum::XOfFrequency(p, frequency) * s);
    for (int y = 0; y < c.pixels.height; ++y)
      if (static_cast<float>(c.Alpha(x, y)) > share * 255.f) return static_cast<float>(y) / s;
    return static_cast<float>(c.pixels.height) / s;
  }
  Canvas Draw(const IRECT& p) {
    const float s = GetParam();
    Canvas c(static_cast<int>(p.W() * s), static_cast<int>(p.H() * s), s);
    SpectrumCurve curve;
    CurveRaster raster;
    raster.Add(curve.Build(bins, 48000.f, p, 0.f), c.pixels, Solid(true, 0.f));
    raster.Draw(c.pixels);
    return c;
  }
};

TEST_P(SpectrumBins, FlatAndPeakedBinsLandAtTheirLevels) {
  const IRECT p(0.f, 0.f, 500.f, 300.f);
  bins.fill(std::pow(10.f, -48.f / 20.f));
  const int peakBin = 171; // about 1 kHz
  bins[peakBin] = 1.f;
  const Canvas c = Draw(p);
  for (float f : {50.f, 200.f, 5000.f, 15000.f})
    EXPECT_NEAR(FillTop(c, f, p), displays::spectrum::YOfMagnitudeDB(p, -48.f), 1.f) << f;
  // The peak's point sits at the highest frequency of its column, a few bins above it; its tip
  // is narrower than a pixel.
  const float peak = static_cast<float>(peakBin) * 24000.f / static_cast<float>(SpectrumAnalyzer::kNumBins - 1);
  float top = p.B;
  for (float f = peak * 0.97f; f < peak * 1.03f; f += 1.f) top = std::min(top, FillTop(c, f, p, 0.f));
  EXPECT_NEAR(top, displays::spectrum::YOfMagnitudeDB(p, 0.f), 1.f);
  EXPECT_NEAR(FillTop(c, peak * 0.9f, p), displays::spectrum::YOfMagnitudeDB(p, -48.f), 1.f);
}

TEST_P(SpectrumBins, BinsThatAreNotFiniteSitAtTheFloorBelowThePlot) {
  bins.fill(std::numeric_limits<float>::quiet_NaN());
  bins[10] = std::numeric_limits<float>::infinity();
  bins[20] = -1.f;
  EXPECT_TRUE(Draw(IRECT(0.f, 0.f, 500.f, 300.f)).Blank());
}

TEST_P(SpectrumBins, PlotsWithoutRoomDrawNothing) {
  bins.fill(1.f);
  for (const IRECT p : {IRECT(0.f, 0.f, 1.f, 300.f), IRECT(0.f, 0.f, 300.f, 0.f), IRECT(0.f, 0.f, 0.f, 0.f)})
    EXPECT_TRUE(Draw(p).Blank()) << p.W() << " x " << p.H();
}

INSTANTIATE_TEST_SUITE_P(Scales, SpectrumBins, ::testing::Values(1.f, 2.f));

} // namespace
