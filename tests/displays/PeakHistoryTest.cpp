// The peak history fed with PeakHistoryRecords as the idle update sends them: scrolling,
// infinite-mode halving, resets, refused messages, resizes, readouts and drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "DisplayDrawing.h"
#include "DisplayFixture.h"
#include "DisplayStyles.h"
#include "IBasicControls.h"
#include "IVPeakLevelControlOrv.h"

using namespace ferrolith;

using namespace ferrolith_test;
using iplug::igraphics::IRECT;

namespace {

using PeakHistory = ferrolith::displays::IVPeakLevelControlOrv<5, 1>;

PeakHistoryRecord Record(float out, float in, float v2 = 0.f, bool reset = false) {
  PeakHistoryRecord r;
  r.controlTag = PeakHistoryRecord::kControlTag;
  r.value = {out, in, v2, 0.f, 0.f};
  r.sampleRate = 48000.f;
  r.reset = reset ? 1 : 0;
  return r;
}

PeakHistory::Config EditorConfig(bool infinite, int scaleIndex = 4) {
  PeakHistory::Config c;
  c.scaleIndex = scaleIndex;
  c.infiniteMode = infinite;
  c.msPerColumn = 10.f;
  c.traceColor = {IColor(255, 175, 180, 185), IColor(255, 87, 92, 97), kAccent, IColor(255, 70, 70, 70),
                  IColor(255, 70, 70, 70)};
  c.fillColor = {IColor(64, 115, 120, 125), IColor(64, 115, 120, 125), IColor(127, 230, 179, 56),
                 IColor(255, 70, 70, 70), IColor(255, 70, 70, 70)};
  c.traceEnabled = {true, true, false, false, false};
  c.traceFilled = {true, true, false, false, false};
  c.gainLine[0] = {true, IColor(191, 230, 179, 56), 2.f};
  c.gainLine[1] = {false, IColor(127, 230, 179, 56), 2.f};
  return c;
}

struct PeakHistoryTest : ::testing::TestWithParam<float> {
  DisplayTestDelegate dlg;
  std::unique_ptr<HeadlessEditor> editor;
  PeakHistory* display = nullptr;

  void SetUp() override {
    editor = std::make_unique<HeadlessEditor>(dlg, GetParam());
    display = editor->Attach(new PeakHistory(IRECT(100, 100, 608, 400), "Scope", PeakDisplayStyle(), false, false),
                             PeakHistoryRecord::kControlTag);
  }
  // As the idle update does: through the editor's message routing.
  void Send(const PeakHistoryRecord& r, int size = sizeof(PeakHistoryRecord), int msgTag = 0) {
    dlg.SendControlMessage(PeakHistoryRecord::kControlTag, msgTag, size, &r);
  }
};

TEST_P(PeakHistoryTest, PlotIsOneColumnPerPixel) {
  ASSERT_FLOAT_EQ(display->PlotRect().W(), 500.f);
  // The traces leave the column of level labels at the plot's right edge to them.
  const IRECT traces = display->TraceRect();
  EXPECT_EQ(traces.L, display->PlotRect().L);
  EXPECT_GT(traces.R, display->PlotRect().R - 40.f);
  EXPECT_LT(traces.R, display->PlotRect().R - 15.f);
  EXPECT_EQ(display->HistoryLength(), static_cast<int>(traces.W()));
  EXPECT_EQ(display->Column(2, 0), 1.f); // the inverted trace rests at 0 dB
}

TEST_P(PeakHistoryTest, TimedModeScrollsInAtTheRightEdge) {
  display->Configure(EditorConfig(false));
  for (int i = 1; i <= 3; ++i) Send(Record(0.1f * static_cast<float>(i), 0.05f * static_cast<float>(i)));
  const int last = display->HistoryLength() - 1;
  EXPECT_FLOAT_EQ(display->Column(0, last), 0.3f);
  EXPECT_FLOAT_EQ(display->Column(0, last - 1), 0.2f);
  EXPECT_FLOAT_EQ(display->Column(0, last - 2), 0.1f);
  EXPECT_FLOAT_EQ(display->Column(1, last), 0.15f);
  EXPECT_FLOAT_EQ(display->Column(0, last - 3), 0.f);
}

TEST_P(PeakHistoryTest, InfiniteModeHalvesByLargerAndInvertedTraceBySmaller) {
  display->Configure(EditorConfig(true));
  // An independent model of the columns: values 1..n then halving.
  const int n = display->HistoryLength(), half = n / 2;
  for (int i = 1; i <= n; ++i) Send(Record(static_cast<float>(i) / 1000.f, 0.f, 1.f - static_cast<float>(i) / 1000.f));
  EXPECT_EQ(display->FillIndex(), n);
  Send(Record(0.9f, 0.f, 0.05f));
  EXPECT_EQ(display->FillIndex(), half + 1);
  const float lastPair = static_cast<float>(2 * half) / 1000.f;
  const struct {
    int column;
    float out, inverted;
  } rows[] = {{0, 0.002f, 0.998f}, {1, 0.004f, 0.996f}, {half - 1, lastPair, 1.f - lastPair}, {half, 0.9f, 0.05f}};
  for (const auto& row : rows) {
    EXPECT_FLOAT_EQ(display->Column(0, row.column), row.out) << row.column;
    EXPECT_FLOAT_EQ(display->Column(2, row.column), row.inverted) << row.column;
  }
}

TEST_P(PeakHistoryTest, ResetRecordClearsAndIsNotAdded) {
  display->Configure(EditorConfig(true));
  for (int i = 0; i < 10; ++i) Send(Record(0.5f, 0.5f, 0.2f));
  Send(Record(0.7f, 0.7f, 0.7f, true));
  EXPECT_EQ(display->FillIndex(), 0);
  EXPECT_EQ(display->Column(0, 0), 0.f);
  EXPECT_EQ(display->Column(2, 0), 1.f);
  Send(Record(0.25f, 0.f));
  EXPECT_EQ(display->FillIndex(), 1);
  EXPECT_FLOAT_EQ(display->Column(0, 0), 0.25f);
}

TEST_P(PeakHistoryTest, RefusedMessagesChangeNothing) {
  display->Configure(EditorConfig(true));
  Send(Record(0.5f, 0.5f));
  const struct {
    int size, msgTag;
    bool disabled;
  } rows[] = {{51, 0, false}, {0, 0, false}, {52, 1, false}, {52, 0, true}};
  for (const auto& row : rows) {
    display->SetDisabled(row.disabled);
    Send(Record(0.9f, 0.9f, 0.f, true), row.size, row.msgTag);
    Send(Record(0.9f, 0.9f), row.size, row.msgTag);
    EXPECT_EQ(display->FillIndex(), 1) << row.size << " " << row.msgTag;
  }
}

TEST_P(PeakHistoryTest, NonFiniteValuesLandOnTheFloor) {
  display->Configure(EditorConfig(false));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Send(Record(nan, inf, -inf));
  const int last = display->HistoryLength() - 1;
  EXPECT_EQ(display->Column(0, last), 0.f);
  EXPECT_EQ(display->Column(1, last), 0.f);
  EXPECT_EQ(display->Column(2, last), 0.f);
  display->SetGainLines(nan, 0.5f);
  editor->view.RenderAll(); // draws without a non-finite coordinate
}

TEST_P(PeakHistoryTest, ShrinkingResizeKeepsTheFillInsideTheTraces) {
  display->Configure(EditorConfig(true));
  for (int i = 0; i < 400; ++i) Send(Record(0.5f, 0.5f));
  display->SetTargetAndDrawRECTs(IRECT(100, 100, 208, 400));
  EXPECT_EQ(display->HistoryLength(), static_cast<int>(display->TraceRect().W()));
  EXPECT_LT(display->HistoryLength(), 100);
  EXPECT_LE(display->FillIndex(), display->HistoryLength());
  for (int i = 0; i < 250; ++i) {
    Send(Record(0.5f, 0.5f));
    ASSERT_LE(display->FillIndex(), display->HistoryLength());
  }
  editor->view.RenderAll();
  // The same width keeps the history.
  display->SetTargetAndDrawRECTs(IRECT(100, 120, 208, 300));
  EXPECT_GT(display->FillIndex(), 0);
}

TEST_P(PeakHistoryTest, TinyPlotHasNoColumnsAndDrawsNothing) {
  display->Configure(EditorConfig(true));
  for (const IRECT r : {IRECT(100, 100, 108, 400), IRECT(100, 100, 100, 100), IRECT(100, 100, 90, 90)}) {
    display->SetTargetAndDrawRECTs(r);
    EXPECT_EQ(display->HistoryLength(), 0);
    Send(Record(0.5f, 0.5f));
    EXPECT_EQ(display->FillIndex(), 0);
    editor->view.RenderAll();
  }
}

TEST_P(PeakHistoryTest, ReadoutTellsLevelAndAgeOfThePointer) {
  display->Configure(EditorConfig(false));
  const IRECT p = display->PlotRect();
  EXPECT_EQ(display->CursorLevelText(p.B), "-48.0 dB");
  EXPECT_EQ(display->CursorLevelText(p.T), "6.0 dB");
  EXPECT_EQ(display->CursorAgeText(display->TraceRect().R - 100.f), "1000ms");
  PeakHistory::Config squared = EditorConfig(false);
  squared.squareLaw = true;
  display->Configure(squared);
  EXPECT_EQ(display->CursorLevelText(p.B - p.H() / 2.f),
            ferrolith::displays::Format("%.1f dB", -48.0 + 54.0 * std::sqrt(0.5)));
  // Press shows it, a drag outside hides it, release hides it.
  editor->view.MouseDown(p.MW(), p.MH());
  EXPECT_TRUE(display->CursorShown());
  editor->view.MouseDrag(p.R + 5.f, p.MH());
  EXPECT_FALSE(display->CursorShown());
  editor->view.MouseDrag(p.MW(), p.MH());
  EXPECT_TRUE(display->CursorShown());
  editor->view.RenderAll();
  editor->view.MouseUp(p.MW(), p.MH());
  EXPECT_FALSE(display->CursorShown());
  EXPECT_TRUE(dlg.changes.empty());
}

TEST_P(PeakHistoryTest, TracesAndGainLineAreDrawnInsideThePlot) {
  display->Configure(EditorConfig(false));
  for (int i = 0; i < 500; ++i) Send(Record(0.5f, 0.25f)); // -6 dB out, -12 dB in
  display->SetGainLines(std::pow(10.f, -3.f / 20.f), 0.f);
  editor->view.RenderAll();
  const IRECT p = display->PlotRect();
  const float x = p.MW() + 3.f;
  const float yOut = display->YOf(0.5f), yGain = display->YOf(std::pow(10.f, -3.f / 20.f));
  const IColor above = editor->At(x, yGain - 8.f), filled = editor->At(x, yOut + 8.f), gain = editor->At(x, yGain);
  EXPECT_LT(above.R + above.G + above.B, 30);
  EXPECT_GT(filled.R, 15);                      // the fill under the output trace (alpha 64 over black)
  EXPECT_GT(gain.R, gain.B + 60);               // accent gain line
  EXPECT_GT(editor->At(x, yOut).R, 120);        // the output trace itself
  EXPECT_LT(editor->At(p.R + 6.f, yOut).R, 10); // nothing right of the plot
  if (GetParam() == 2.f) {
    EXPECT_TRUE(editor->view.WritePNG(FERROLITH_TEST_OUTPUT "/peak-history@2x.png"));
  }
}

// Loud traces, filled up to the plot's top, stop short of the level labels: the label column
// shows the same pixels as over silence, in frames that draw the traces whole and in scrolled ones.
TEST_P(PeakHistoryTest, NoTraceRunsThroughTheLevelLabels) {
  display->Configure(EditorConfig(false));
  const IRECT p = display->PlotRect();
  // From the first pixel wholly beside the traces' area.
  const IRECT labels(display->TraceRect().R + 1.f, p.T, p.R, p.B);
  ASSERT_GT(labels.W(), 15.f);
  auto labelPixels = [&] {
    std::vector<int> pixels;
    for (float y = labels.T; y < labels.B; y += 0.5f)
      for (float x = labels.L; x < labels.R; x += 0.5f) {
        const IColor c = editor->At(x, y);
        pixels.push_back(c.R + 256 * c.G + 65536 * c.B);
      }
    return pixels;
  };
  editor->view.RenderAll();
  const std::vector<int> silent = labelPixels();
  for (int i = 0; i < 500; ++i) {
    Send(Record(1.9f, 1.5f)); // the output trace at +5.6 dB, near the top label
    if (i % 50 == 0) editor->view.RenderDirty();
  }
  editor->view.RenderDirty();
  EXPECT_EQ(labelPixels(), silent);
  EXPECT_GT(editor->At(labels.L - 5.f, display->YOf(1.9f)).R, 120); // the trace reaches the column
  editor->view.RenderAll();
  EXPECT_EQ(labelPixels(), silent);
}

// The scrolled layer shows what drawing the whole history shows: over a backdrop that is the
// same along rows (the layer scrolls) and over one that is not (it is drawn whole each frame).
TEST_P(PeakHistoryTest, ScrolledFramesShowWhatTheWholeHistoryDrawnShows) {
  for (const bool unevenBackdrop : {false, true}) {
    DisplayTestDelegate d;
    HeadlessEditor e(d, GetParam());
    if (unevenBackdrop) e.Attach(new iplug::igraphics::IPanelControl(IRECT(0, 0, 300, 720), IColor(255, 40, 60, 80)));
    auto* peak = e.Attach(new PeakHistory(IRECT(100, 100, 608, 400), "Scope", PeakDisplayStyle(), false, false));
    peak->Configure(EditorConfig(false));
    e.view.RenderAll();
    for (int i = 0; i < 300; ++i) {
      const auto t = static_cast<float>(i);
      const PeakHistoryRecord r = Record(0.5f + 0.3f * std::sin(0.05f * t), 0.3f + 0.2f * std::sin(0.11f * t));
      peak->OnDelegateMessage(0, sizeof r, &r);
      if (i % 2 == 1) e.view.RenderDirty(); // two records a frame
    }
    auto pixels = [&] {
      std::vector<IColor> out;
      for (int y = 0; y < e.view.PixelHeight(); ++y)
        for (int x = 0; x < e.view.PixelWidth(); ++x) out.push_back(e.view.Pixel(x, y));
      return out;
    };
    const std::vector<IColor> scrolled = pixels();
    peak->Configure(EditorConfig(false)); // the same settings, drawn whole
    e.view.RenderDirty();
    const std::vector<IColor> whole = pixels();
    int differing = 0, largest = 0;
    for (size_t k = 0; k < whole.size(); ++k) {
      const int diff = std::max({std::abs(whole[k].A - scrolled[k].A), std::abs(whole[k].R - scrolled[k].R),
                                 std::abs(whole[k].G - scrolled[k].G), std::abs(whole[k].B - scrolled[k].B)});
      differing += diff > 0;
      largest = std::max(largest, diff);
    }
    // The strips drawn again at the ends stroke part of the path, which antialiases a point or
    // two of 255 differently from the whole path; a scrolled backdrop would be off by far more.
    EXPECT_LE(largest, 4) << "uneven backdrop " << unevenBackdrop << ", " << differing << " pixels differ";
  }
}

// The plot hides what lies beneath it only in frames that copy or scroll the trace layer: a
// frame that draws the layer again takes what lies beneath, which then must be painted.
TEST_P(PeakHistoryTest, AFrameThatDrawsTheLayerAgainPaintsWhatLiesBeneath) {
  DisplayTestDelegate d;
  HeadlessEditor e(d, GetParam());
  e.Attach(new iplug::igraphics::IPanelControl(IRECT(0, 0, 960, 720), IColor(255, 200, 0, 0)));
  auto* cover = e.Attach(new iplug::igraphics::IPanelControl(IRECT(0, 0, 960, 720), IColor(255, 0, 0, 200)));
  cover->Hide(true);
  auto* peak = e.Attach(new PeakHistory(IRECT(100, 100, 608, 400), "Scope", PeakDisplayStyle(), false, false));
  peak->Configure(EditorConfig(false));
  e.view.RenderAll();
  for (int i = 0; i < 20; ++i) {
    const PeakHistoryRecord r = Record(0.1f, 0.05f);
    peak->OnDelegateMessage(0, sizeof r, &r);
    e.view.RenderDirty(); // scrolled frames
  }
  const IRECT p = peak->PlotRect();
  const float x = p.MW(), y = peak->YOf(0.7f); // above both traces, between the axis lines
  EXPECT_GT(e.At(x, y).R, 150);
  cover->Hide(false);
  peak->Configure(EditorConfig(false)); // the same settings: the layer is drawn again
  e.view.RenderDirty();
  EXPECT_LT(e.At(x, y).R, 40);
  EXPECT_GT(e.At(x, y).B, 150);
}

INSTANTIATE_TEST_SUITE_P(Scales, PeakHistoryTest, ::testing::Values(1.f, 2.f));

} // namespace
