// The level meter fed as the idle update feeds it: positions, readout texts, segment colours
// at scale 1 and 2, the scale wheel and the reset click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "DisplayFixture.h"
#include "DisplayStyles.h"
#include "IVMeterControlOrv.h"

using namespace ferrolith;

using namespace ferrolith_test;
using ferrolith::displays::IVMeterControlOrv;
using iplug::igraphics::IRECT;

namespace {

constexpr int kScaleParam = 141;
constexpr int kResetAction = 164;
using Meter = IVMeterControlOrv<2>;

struct MeterTest : ::testing::TestWithParam<float> {
  DisplayTestDelegate dlg;
  std::unique_ptr<HeadlessEditor> editor;
  Meter* meter = nullptr;

  void SetUp() override {
    dlg.AddEnum(kScaleParam, "Peak display meter scale", 4, 7);
    editor = std::make_unique<HeadlessEditor>(dlg, GetParam());
    meter =
        editor->Attach(new Meter(IRECT(20, 100, 180, 500), kScaleParam, kResetAction, "  ", MeterStyle(), 16.f, false));
  }
  void ConfigureAsInput() {
    Meter::Config config;
    config.barColor = config.holdColor = kAccent;
    config.showCeilingMarker = true;
    config.ceilingMarkerColor = IColor(255, 0, 200, 255);
    meter->Configure(config);
  }
};

TEST(MeterReadout, TextShowsTwoSignedDecimalsAndInfBelowMinus100) {
  const struct {
    float db;
    const char* text;
  } rows[] = {{-3.456f, "-3.46"},
              {1.25f, "+1.25"},
              {0.f, "+0.00"},
              {-99.99f, "-99.99"},
              {-100.f, "-inf"},
              {-144.f, "-inf"},
              {std::numeric_limits<float>::quiet_NaN(), "-inf"}};
  for (const auto& row : rows) EXPECT_EQ(Meter::PeakReadoutText(row.db), row.text) << row.db;
}

TEST_P(MeterTest, PositionsFollowTheRangeAndItsLaw) {
  // Before configuration: square law over -48 .. 0 dB.
  EXPECT_FLOAT_EQ(meter->Scale().Position(-24.f), 0.25f);
  EXPECT_FLOAT_EQ(meter->Scale().Position(-48.f), 0.f);
  EXPECT_FLOAT_EQ(meter->Scale().Position(-96.f), -1.f); // below the range: linear, negative
  ConfigureAsInput();
  const struct {
    float db, p;
  } rows[] = {{-48.f, 0.f}, {6.f, 1.f}, {-21.f, 0.5f}, {12.f, 54.f / 54.f + 6.f / 54.f}, {-144.f, -96.f / 54.f}};
  for (const auto& row : rows) EXPECT_NEAR(meter->Scale().Position(row.db), row.p, 1e-6) << row.db;
}

TEST_P(MeterTest, NonFiniteLevelsCountAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float in, stored;
  } rows[] = {{nan, -144.f}, {inf, -144.f}, {-inf, -144.f}, {-300.f, -144.f}, {-3.f, -3.f}};
  for (const auto& row : rows) {
    meter->SetChannelLevels(1, row.in, row.in, row.in);
    EXPECT_EQ(meter->LevelDB(1), row.stored) << row.in;
  }
  meter->SetChannelLevels(7, -1.f, -1.f, -1.f); // no such channel: ignored
}

TEST_P(MeterTest, LitSegmentsHoldAndCeilingMarkerSitWhereTheLevelsSay) {
  ConfigureAsInput();
  meter->SetChannelLevels(0, -6.f, -3.f, -1.f);
  meter->SetChannelLevels(1, -144.f, -144.f, -144.f);
  meter->SetCeilingMarker(-12.f);
  editor->view.RenderAll();
  const IRECT bar = meter->BarRect(0);
  // Between the scale lines of the outer quarters and the labels in the middle.
  const float x0 = bar.L + 50.f, x1 = meter->BarRect(1).R - 50.f;
  const float levelY = bar.B - meter->Scale().Position(-6.f) * bar.H();
  const float holdY = meter->MarkSegmentY(bar, -3.f), ceilingY = meter->MarkSegmentY(bar, -12.f);
  for (float y = bar.T + 2.f; y < bar.B - 4.f; y += 4.f) {
    if (std::fabs(y - holdY) < 1.f || std::fabs(y - ceilingY) < 1.f) continue;
    const IColor c = editor->At(x0, y);
    if (y > levelY + 1.f && y < levelY + 60.f) {
      EXPECT_GT(c.R, 100) << "lit segment at " << y;
    } else if (y < levelY - 1.f) {
      EXPECT_LT(c.R, 20) << "dark segment at " << y;
    }
    EXPECT_LT(editor->At(x1, y).R, 20) << "silent channel at " << y;
  }
  const IColor hold = editor->At(x0, holdY);
  EXPECT_NEAR(hold.R, kAccent.R, 3);
  EXPECT_NEAR(hold.G, kAccent.G, 3);
  EXPECT_NEAR(hold.B, kAccent.B, 3);
  const IColor marker = editor->At(x1, ceilingY);
  EXPECT_NEAR(marker.G, 200, 3);
  EXPECT_NEAR(marker.B, 255, 3);
  EXPECT_LT(ceilingY, bar.B - meter->Scale().Position(-12.f) * bar.H()); // the segment just above
  if (GetParam() == 2.f) {
    EXPECT_TRUE(editor->view.WritePNG(FERROLITH_TEST_OUTPUT "/meter@2x.png"));
  }
}

// The scale's labels stand over the bars' inner ends: lit segments, the hold segment and the
// ceiling marker leave them clear, so only the label's grey shows around its middle.
TEST_P(MeterTest, LabelsStayClearOfLitSegmentsHoldAndCeilingMarker) {
  ConfigureAsInput();
  meter->SetChannelLevels(0, 6.f, -8.f, 6.f); // every segment lit, held at -8
  meter->SetChannelLevels(1, 6.f, -8.f, 6.f);
  meter->SetCeilingMarker(0.f);
  editor->view.RenderAll();
  const IRECT& a = meter->MeterArea();
  for (const float db : {4.f, 0.f, -8.f, -12.f, -44.f}) {
    const float y = a.B - meter->Scale().Position(db) * a.H();
    for (float dy = -3.f; dy <= 3.f; dy += 1.f)
      for (float dx = -3.f; dx <= 3.f; dx += 1.f) {
        const IColor c = editor->At(a.MW() + dx, y + dy);
        const int spread = std::max({c.R, c.G, c.B}) - std::min({c.R, c.G, c.B});
        EXPECT_LT(spread, 40) << "colour beside the label " << db << " at " << dx << ", " << dy;
      }
  }
}

TEST_P(MeterTest, HoldAboveTheRangeOrFarBelowTheBarShowsNoHoldSegment) {
  ConfigureAsInput();
  const IRECT bar = meter->BarRect(0);
  EXPECT_GE(meter->MarkSegmentY(bar, 10.f), bar.B); // no segment above the top
  EXPECT_GE(meter->MarkSegmentY(bar, -144.f), bar.B);
  EXPECT_GE(meter->MarkSegmentY(bar, 5.9f), bar.B); // within 2 px of the top
  const float zeroY = bar.B - meter->Scale().Position(0.f) * bar.H();
  const float mark = meter->MarkSegmentY(bar, 0.f);
  EXPECT_LT(mark, zeroY);
  EXPECT_GE(mark, zeroY - 4.f);
}

TEST_P(MeterTest, WheelStepsTheScaleAsOneEditAndBothRangesFollow) {
  ConfigureAsInput();
  editor->view.RenderAll();
  editor->view.Wheel(100, 300, 1.f);
  EXPECT_EQ(dlg.Value(kScaleParam), 3.0);
  ASSERT_EQ(dlg.host.size(), 3u);
  EXPECT_TRUE(dlg.GesturesBalanced());
  editor->view.RenderAll();
  EXPECT_EQ(meter->ScaleIndex(), 3);
  EXPECT_FLOAT_EQ(meter->Scale().rangeMin, -36.f);
  EXPECT_FLOAT_EQ(meter->Scale().rangeMax, 6.f);
  editor->view.Wheel(100, 300, -10.f); // clamped to the last scale
  EXPECT_EQ(dlg.Value(kScaleParam), 6.0);
}

TEST_P(MeterTest, ClickSendsTheResetActionAndDoubleClickKeepsTheScale) {
  editor->view.Click(100, 300);
  ASSERT_EQ(dlg.changes.size(), 1u);
  EXPECT_EQ(dlg.changes[0].paramIdx, kResetAction);
  EXPECT_EQ(dlg.changes[0].source, 3);
  EXPECT_EQ(dlg.changes[0].offset, -1);
  editor->view.DoubleClick(100, 300);
  EXPECT_EQ(dlg.Value(kScaleParam), 4.0);
}

TEST_P(MeterTest, RedrawStaysInsideTheMetersRectangle) {
  editor->view.RenderAll();
  meter->SetChannelLevels(0, -1.f, -1.f, -1.f);
  meter->SetDirty(false);
  ASSERT_TRUE(editor->view.RenderDirty());
  const IRECT drawn = editor->view.LastDrawnRegion();
  EXPECT_GE(drawn.L, 20.f);
  EXPECT_LE(drawn.R, 180.f);
  EXPECT_GE(drawn.T, 100.f);
  EXPECT_LE(drawn.B, 500.f);
}

// The idle update hands the meter new levels every tick; only those that move a lit or held
// segment, the ceiling marker or the readout's text redraw it, a small move only the bands of
// the meter it touches, and what the screen shows is what a whole redraw of the same levels draws.
TEST_P(MeterTest, OnlyWhatTheLevelsMoveIsRedrawnAndTheScreenMatchesAWholeRedraw) {
  ConfigureAsInput();
  enum Redraw { kNothing, kBands, kWhole };
  const struct {
    float level, hold, maximum, ceiling;
    Redraw redraw;
  } ticks[] = {
      {-20.f, -10.f, -1.f, -12.f, kWhole}, // from silence: most of the bars
      {-20.f, -10.f, -1.f, -12.f, kNothing},
      {-20.0001f, -10.f, -1.f, -12.f, kNothing}, // within the segment
      {-20.f, -10.0001f, -1.0001f, -12.0001f, kNothing},
      {-14.f, -10.f, -1.f, -12.f, kBands},     // the level rises by a few segments
      {-15.f, -10.f, -1.f, -12.f, kBands},     // and falls by one
      {-15.f, -4.f, -1.f, -12.f, kBands},      // the hold moves
      {-15.f, -4.f, -1.004f, -12.f, kNothing}, // the readout still says -1.00
      {-15.f, -4.f, -0.5f, -12.f, kBands},     // the readout changes
      {-15.f, -4.f, -0.5f, -3.f, kBands},      // the ceiling marker moves
      {-144.f, -144.f, -144.f, -144.f, kWhole},
  };
  const IRECT area = meter->GetRECT();
  const float s = GetParam();
  auto capture = [&] {
    std::vector<uint32_t> pixels;
    for (int y = static_cast<int>(area.T * s); y < static_cast<int>(area.B * s); ++y)
      for (int x = static_cast<int>(area.L * s); x < static_cast<int>(area.R * s); ++x) {
        const IColor c = editor->view.Pixel(x, y);
        pixels.push_back(static_cast<uint32_t>(c.R << 16 | c.G << 8 | c.B));
      }
    return pixels;
  };
  editor->view.RenderAll();
  for (const auto& tick : ticks) {
    SCOPED_TRACE(testing::Message() << tick.level << " " << tick.hold << " " << tick.maximum << " " << tick.ceiling);
    meter->SetChannelLevels(0, tick.level, tick.hold, tick.maximum);
    meter->SetChannelLevels(1, tick.level - 3.f, tick.hold - 3.f, tick.maximum - 3.f);
    meter->SetCeilingMarker(tick.ceiling);
    EXPECT_EQ(editor->view.RenderDirty(), tick.redraw != kNothing);
    if (tick.redraw != kNothing) {
      float drawn = 0.f;
      for (const IRECT& r : editor->view.LastDrawnRects()) drawn += r.H();
      if (tick.redraw == kBands) EXPECT_LT(drawn, area.H() / 4.f);
      else EXPECT_GE(drawn, area.H());
    }
    const std::vector<uint32_t> shown = capture();
    editor->view.RenderAll();
    EXPECT_TRUE(shown == capture()) << "the screen differs from a whole redraw";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, MeterTest, ::testing::Values(1.f, 2.f));

} // namespace
