// The spectrum display fed with SpectrumFrames through the editor's message routing: curves
// drawn where the analysis puts them, the readout, and the band handles' geometry, drags,
// clicks and double clicks as host gestures of the changed parameters only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "DisplayFixture.h"
#include "DisplayStyles.h"
#include "IVSpectrumExtControlMBOrv.h"

using namespace ferrolith;

using namespace ferrolith_test;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;

namespace {

using Spectrum = ferrolith::displays::IVSpectrumExtControlMBOrv<2, 4096, 0, 0>;
// These parameter indices are the ones registered in SetUp and listed in the display's
// constructor. Each band's solo and mute sit 28 and 29 above its active index: 79/80, 109/110 and
// 139/140.
enum Param { kMultiBand = 14, kXover1 = 16, kXover2 = 17, kActiveBand = 148 };
constexpr int kLevel[3] = {54, 84, 114};
constexpr int kActive[3] = {51, 81, 111};

// Signal B carries the sine at full amplitude and signal A at a tenth of it, so the tests read the
// analyzer's signal 1 for levels.
std::unique_ptr<SpectrumFrame> SineFrame(double frequency, double amplitude, int64_t start, float rate = 48000.f) {
  auto f = std::make_unique<SpectrumFrame>();
  f->controlTag = SpectrumFrame::kControlTag;
  f->sampleRate = rate;
  for (int i = 0; i < SpectrumFrame::kLength; ++i) {
    const double x = amplitude * std::sin(6.283185307179586 * frequency * static_cast<double>(start + i) / rate);
    f->signalA[static_cast<size_t>(i)] = static_cast<float>(0.1 * x);
    f->signalB[static_cast<size_t>(i)] = static_cast<float>(x);
  }
  return f;
}

// The fixture is parameterised by the Scales values 1 and 2, which are handed to HeadlessEditor.
// At 2, two tests also write PNG snapshots.
struct SpectrumTest : ::testing::TestWithParam<float> {
  DisplayTestDelegate dlg;
  std::unique_ptr<HeadlessEditor> editor;
  Spectrum* display = nullptr;

  void SetUp() override {
    // Multiband starts on and band 0 is selected. The crossovers start at 200 Hz and 3 kHz, and
    // every band level at 0 dB; these defaults are what double clicks return to.
    dlg.AddEnum(kMultiBand, "Enable multiband", 1, 2);
    dlg.AddEnum(kActiveBand, "Active band", 0, 3);
    dlg.Add(kXover1, "Crossover 1", 200.0, 20.0, 20000.0, 0.0);
    dlg.Add(kXover2, "Crossover 2", 3000.0, 20.0, 20000.0, 0.0);
    for (int b = 0; b < 3; ++b) {
      dlg.Add(kLevel[b], "Band output", 0.0, -24.0, 24.0, 0.0);
      dlg.AddEnum(kActive[b], "Band active", 1, 2);
      dlg.AddEnum(kActive[b] + 28, "Band solo", 0, 2);
      dlg.AddEnum(kActive[b] + 29, "Band mute", 0, 2);
    }
    editor = std::make_unique<HeadlessEditor>(dlg, GetParam());
    // The display is attached under SpectrumFrame::kControlTag, so messages that Send routes with
    // that tag reach it. The index list names the parameters the display reads and changes, in the
    // order of the Param values above.
    display = editor->Attach(new Spectrum(IRECT(100, 100, 700, 400), {-1,  -1, -1, -1,  -1, 14,  148, 16, 17,  54, 84,
                                                                      114, 51, 81, 111, 79, 109, 139, 80, 110, 140},
                                          "IVSpectrumExtControlOrv", SpectrumStyle(), 48000.f, true, false),
                             SpectrumFrame::kControlTag);
    display->Configure(Spectrum::Config{});
    editor->view.RenderAll();
  }
  // Frames go through the delegate's message routing as the audio side's do. Size and msgTag can
  // be altered to check that bad messages are dropped.
  void Send(const SpectrumFrame& f, int size = sizeof(SpectrumFrame), int msgTag = 0) {
    dlg.SendControlMessage(SpectrumFrame::kControlTag, msgTag, size, &f);
  }
  // Sets the value on the plugin side, then pushes its normalised value to the controls, so the
  // display learns of a change it did not make itself.
  void SetPluginParam(int idx, double value) {
    dlg.GetParamFromUI(idx)->Set(value);
    dlg.SendParameterValueToControls(idx, dlg.GetParamFromUI(idx)->GetNormalized(), true);
  }
  // The frequency axis is logarithmic, from 10 Hz at the left edge to 20 kHz at the right; 3.30103
  // is log10(2000), the decades between them. For example, 200 Hz lands (2.301 − 1) / 3.301 ≈
  // 0.394 of the width in.
  float XOf(double f) const {
    const IRECT p = display->PlotRect();
    return p.L + static_cast<float>((std::log10(f) - 1.0) / 3.30103) * p.W();
  }
  // The band-level axis runs from −24 dB at the bottom to +24 dB at the top. So 0 dB is the
  // middle, and 12 dB is a quarter of the height.
  float YOfBand(double db) const {
    const IRECT p = display->PlotRect();
    return p.B - static_cast<float>((db + 24.0) / 48.0) * p.H();
  }
  // Hovers first, then presses, drags to the end point in four equal steps and releases there, so
  // the display sees a press followed by several moves.
  void Drag(float x, float y, float dx, float dy) {
    editor->view.MouseMove(x, y);
    editor->view.MouseDown(x, y);
    for (int i = 1; i <= 4; ++i)
      editor->view.MouseDrag(x + dx * static_cast<float>(i) / 4.f, y + dy * static_cast<float>(i) / 4.f);
    editor->view.MouseUp(x + dx, y + dy);
  }
  // Counts the host events of kind 'b', one for each gesture begun.
  int Begins() const {
    int n = 0;
    for (const auto& e : dlg.host) n += e.kind == 'b';
    return n;
  }
};

TEST_P(SpectrumTest, SineIsDrawnAtItsFrequencyAndLevelInsideThePlot) {
  SetPluginParam(kMultiBand, 0);
  // On bin 171 at 48 kHz the peak is sharp and lands where XOf puts 1001.95 Hz.
  const double f = 171 * 48000.0 / 8192.0; // about 1 kHz, on a bin
  for (int i = 0; i < 40; ++i) Send(*SineFrame(f, 1.0, 4096 * i));
  editor->view.RenderAll();
  const IRECT p = display->PlotRect();
  const float x = XOf(f), y = p.B - (0.f + 96.f) / 96.f * p.H(); // 0 dB: the plot's top
  // The smoothed curve of the output runs through the top near the sine and low far from it.
  bool found = false;
  // The curve's stroke may sit a little under the exact top or beside the exact x. So a 6 by 6
  // pixel area is searched for a bright red pixel.
  for (float dy = 0.f; dy < 6.f && !found; dy += 0.5f)
    for (float dx = -3.f; dx <= 3.f && !found; dx += 0.5f) found = editor->At(x + dx, y + dy).R > 120;
  EXPECT_TRUE(found);
  const IColor underFill = editor->At(x, p.MH());
  EXPECT_GT(underFill.R, 10);                // the filled area under the peak
  EXPECT_LT(editor->At(x, p.T - 3.f).R, 10); // nothing above the plot
  // Only the 2× run writes the snapshot.
  if (GetParam() == 2.f) {
    EXPECT_TRUE(editor->view.WritePNG(FERROLITH_TEST_OUTPUT "/spectrum@2x.png"));
  }
}

TEST_P(SpectrumTest, CurvesStayInsideThePlotOverTheGrid) {
  SetPluginParam(kMultiBand, 0);
  editor->view.RenderAll();
  const IRECT p = display->PlotRect();
  const float gridY = p.MH(), x = XOf(3000.0); // the -48 dB line, between vertical lines
  std::vector<float> ring;
  // Points lie 2 px outside each edge, at nine places along it (t from 0 to 1 in eighths), stored
  // as x,y pairs. Their colours must not change when the noise is drawn.
  for (float t = 0.f; t <= 1.f; t += 0.125f)
    ring.insert(ring.end(), {p.L + t * p.W(), p.T - 2.f, p.L + t * p.W(), p.B + 2.f, p.L - 2.f, p.T + t * p.H(),
                             p.R + 2.f, p.T + t * p.H()});
  const IColor empty = editor->At(x, p.B - 0.2f * p.H());
  std::vector<IColor> before;
  for (size_t i = 0; i < ring.size(); i += 2) before.push_back(editor->At(ring[i], ring[i + 1]));
  auto noise = std::make_unique<SpectrumFrame>();
  noise->controlTag = SpectrumFrame::kControlTag;
  noise->sampleRate = 48000.f;
  // A linear congruential generator supplies the noise. Its top 24 bits divided by 2^23 span 0 to
  // 2, and subtracting 1 gives full-scale noise in [−1, 1) on both signals.
  uint32_t seed = 1;
  for (int i = 0; i < SpectrumFrame::kLength; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise->signalA[static_cast<size_t>(i)] = noise->signalB[static_cast<size_t>(i)] =
        static_cast<float>(seed >> 8) / 8388608.f - 1.f;
  }
  for (int i = 0; i < 20; ++i) Send(*noise);
  editor->view.RenderAll();
  // Loud noise fills the plot, and not a pixel beside it.
  EXPECT_GT(editor->At(x, p.B - 0.2f * p.H()).R, empty.R + 8);
  for (size_t i = 0; i < ring.size(); i += 2) {
    const IColor c = editor->At(ring[i], ring[i + 1]);
    // Each colour is compared as an R+G+B sum against that point's colour before the noise.
    EXPECT_EQ(c.R + c.G + c.B, before[i / 2].R + before[i / 2].G + before[i / 2].B) << ring[i] << "," << ring[i + 1];
  }
  // The grid shows through the fills, and still after the pointer's readout redraws the plot.
  const IColor line = editor->At(x, gridY), beside = editor->At(x, gridY + 3.f);
  EXPECT_GT(line.R, beside.R);
  // A pointer move 40 px away makes the readout redraw the plot. RenderDirty redraws only that,
  // and the grid pixels must come out exactly as they were.
  editor->view.MouseMove(x + 40.f, gridY + 40.f);
  editor->view.RenderDirty();
  EXPECT_EQ(editor->At(x, gridY).R, line.R);
  EXPECT_EQ(editor->At(x, gridY + 3.f).R, beside.R);
}

TEST_P(SpectrumTest, IgnoredMessagesLeaveTheSpectraAlone) {
  auto frame = SineFrame(1000.0, 1.0, 0);
  // Each of the first three sends is dropped for its own reason: one byte short, a message tag
  // other than 0, and a disabled control.
  Send(*frame, sizeof(SpectrumFrame) - 1);
  Send(*frame, sizeof(SpectrumFrame), 3);
  display->SetDisabled(true);
  Send(*frame);
  display->SetDisabled(false);
  Send(*frame);
  // Only the last message was taken: one analysed window of half silence.
  EXPECT_GT(display->Analyzer().Peak(1)[171], 0.1f);
  EXPECT_LT(display->Analyzer().Peak(1)[171], 0.9f);
}

// Another display has the place: the frames are kept but not analysed and nothing is redrawn;
// shown again, the display draws the newest window at once.
TEST_P(SpectrumTest, AHiddenDisplayAnalysesTheNewestFramesWhenShown) {
  SetPluginParam(kMultiBand, 0);
  // The display is hidden before rendering, so the frames sent next reach a display that is not
  // drawn.
  display->Hide(true);
  editor->view.RenderAll();
  const double f = 171 * 48000.0 / 8192.0;
  for (int i = 0; i < 5; ++i) Send(*SineFrame(f, 1.0, 4096 * i));
  // While hidden, nothing is analysed and no redraw is asked for.
  EXPECT_EQ(display->Analyzer().Smoothed(1)[171], 0.f);
  EXPECT_FALSE(editor->view.RenderDirty());
  // Showing the display analyses the newest kept window at once, before any further frame arrives.
  display->Hide(false);
  EXPECT_GT(display->Analyzer().Smoothed(1)[171], 0.4f);
  EXPECT_TRUE(editor->view.RenderDirty());
  const IRECT p = display->PlotRect();
  EXPECT_GT(editor->At(XOf(f), p.MH()).R, 10) << "the filled area under the sine";
  // The frames that follow are analysed as they come.
  const float shown = display->Analyzer().Smoothed(1)[171];
  // A silent frame now goes through the followers straight away and lowers the bin.
  Send(*SineFrame(f, 0.0, 0));
  EXPECT_LT(display->Analyzer().Smoothed(1)[171], shown);
}

TEST_P(SpectrumTest, ReadoutTellsFrequencyLevelAndBandLevel) {
  const IRECT p = display->PlotRect();
  // The middle of the plot is 10^(1 + 3.30103 / 2) ≈ 447 Hz, −48 dB on the level axis and 0 dB on
  // the band-level axis. The two corners read the ends of all three axes.
  const struct {
    float x, y;
    const char *f, *db, *band;
  } rows[] = {{p.L, p.B, "10", "-96", "-24"},
              {p.R, p.T, "20000", "0", "24"},
              {p.L + p.W() / 2.f, p.MH(), "447", "-48", "0"}};
  for (const auto& row : rows) {
    const auto texts = display->ReadoutTexts(row.x, row.y);
    EXPECT_EQ(texts[0], row.f);
    EXPECT_EQ(texts[1], row.db);
    EXPECT_EQ(texts[2], row.band);
  }
}

TEST_P(SpectrumTest, HandlesLieOnTheCrossoversAndBandLevels) {
  // Setting band 2's level to +6 dB puts its handle above the middle of the band-level axis.
  SetPluginParam(kLevel[1], 6.0);
  editor->view.RenderAll();
  const float x1 = XOf(200.0), x2 = XOf(3000.0), y2 = YOfBand(6.0);
  // Handles are 12 px squares centred on their point. A level handle spans its band between the
  // crossover handles' inner edges, here from 200 Hz to 3 kHz.
  const IRECT c1 = display->HandleRect(Spectrum::kCrossover1), l2 = display->HandleRect(Spectrum::kLevel2);
  EXPECT_NEAR(c1.L, x1 - 6.f, 1e-3);
  EXPECT_NEAR(c1.R, x1 + 6.f, 1e-3);
  EXPECT_NEAR(l2.L, x1 + 6.f, 1e-3);
  EXPECT_NEAR(l2.R, x2 - 6.f, 1e-3);
  EXPECT_NEAR(l2.T, y2 - 6.f, 1e-3);
  EXPECT_NEAR(l2.B, y2 + 6.f, 1e-3);
}

TEST_P(SpectrumTest, LevelDragOfAQuarterHeightLowersTheBandBy12dBAsOneGesture) {
  const IRECT p = display->PlotRect();
  // Halfway between the crossovers lies band 2's level handle at 0 dB.
  const float x = (XOf(200.0) + XOf(3000.0)) / 2.f;
  // A quarter of the height is a quarter of the 48 dB band-level range, so the level drops 12 dB:
  // 0 − 12 = −12.
  Drag(x, YOfBand(0.0), 0.f, 0.25f * p.H());
  EXPECT_NEAR(dlg.Value(kLevel[1]), -12.0, 1e-4);
  EXPECT_TRUE(dlg.GesturesBalanced());
  EXPECT_EQ(Begins(), 2); // the band selected by the press, and its level
  for (const auto& e : dlg.host) EXPECT_TRUE(e.paramIdx == kLevel[1] || e.paramIdx == kActiveBand) << e.paramIdx;
  // Index 1 is the middle band, the one the press landed on.
  EXPECT_EQ(dlg.Value(kActiveBand), 1.0);
}

TEST_P(SpectrumTest, CrossoverDragsMoveByDecadesAndStayApart) {
  const IRECT p = display->PlotRect();
  // Crossover 2 is moved out of the way to 15 kHz first.
  SetPluginParam(kXover2, 15000.0);
  editor->view.RenderAll();
  // Half the width is half of 3.30103 decades, a factor of 10^1.65 = sqrt(2000) ≈ 44.7. So 200 Hz
  // goes to about 8944 Hz.
  Drag(XOf(200.0), p.MH(), p.W() / 2.f, 0.f);
  EXPECT_NEAR(dlg.Value(kXover1), 200.0 * std::sqrt(2000.0), 0.5);
  for (const auto& e : dlg.host) EXPECT_EQ(e.paramIdx, kXover1);
  editor->view.RenderAll();
  // Another half width would reach about 400 kHz, so the crossover is held 1 Hz under crossover 2.
  Drag(XOf(dlg.Value(kXover1)), p.MH(), p.W() / 2.f, 0.f);
  EXPECT_NEAR(dlg.Value(kXover1), 14999.0, 1e-3); // stops 1 Hz under crossover 2
  SetPluginParam(kXover1, 1000.0);
  editor->view.RenderAll();
  // A full width to the left divides by 2000, taking 15000 Hz to 7.5 Hz. So crossover 2 is held 1
  // Hz above crossover 1.
  Drag(XOf(15000.0), p.MH(), -p.W(), 0.f);
  EXPECT_NEAR(dlg.Value(kXover2), 1001.0, 1e-3);
  EXPECT_TRUE(dlg.GesturesBalanced());
}

TEST_P(SpectrumTest, ClicksSelectOrToggleBandsAndSendOnlyChanges) {
  // x3 lies halfway between the 3 kHz crossover and the right edge, inside band 3 (index 2).
  const float y = YOfBand(0.0), x3 = (XOf(3000.0) + display->PlotRect().R) / 2.f;
  editor->view.MouseMove(x3, y);
  editor->view.Click(x3, y);
  EXPECT_EQ(dlg.Value(kActiveBand), 2.0);
  dlg.host.clear();
  editor->view.Click(x3, y); // already selected: nothing to tell the host
  EXPECT_TRUE(dlg.host.empty());
  // S marks shift as held. A shifted click flips band 3's active value from 1 to 0 and back, and
  // leaves the selection at 2.
  IMouseMod shift{true};
  shift.S = true;
  editor->view.Click(x3, y, shift);
  EXPECT_EQ(dlg.Value(kActive[2]), 0.0);
  EXPECT_EQ(dlg.Value(kActiveBand), 2.0);
  editor->view.Click(x3, y, shift);
  EXPECT_EQ(dlg.Value(kActive[2]), 1.0);
  EXPECT_TRUE(dlg.GesturesBalanced());
}

TEST_P(SpectrumTest, DoubleClickReturnsAHandleToItsDefault) {
  SetPluginParam(kLevel[0], -7.0);
  SetPluginParam(kXover2, 5000.0);
  editor->view.RenderAll();
  // Halfway between the left edge and crossover 1 lies band 1's level handle at −7 dB.
  const float x = (display->PlotRect().L + XOf(200.0)) / 2.f;
  editor->view.DoubleClick(x, YOfBand(-7.0));
  EXPECT_EQ(dlg.Value(kLevel[0]), 0.0);
  editor->view.RenderAll();
  // This lands on crossover 2's handle at 5 kHz; its default from SetUp is 3000 Hz.
  editor->view.DoubleClick(XOf(5000.0), display->PlotRect().MH());
  EXPECT_EQ(dlg.Value(kXover2), 3000.0);
  EXPECT_TRUE(dlg.GesturesBalanced());
}

TEST_P(SpectrumTest, SingleBandModeChangesNoParameter) {
  SetPluginParam(kMultiBand, 0);
  // With multiband off, the level drag, the double click and the crossover drag below must all
  // send nothing to the host.
  editor->view.RenderAll();
  dlg.host.clear();
  const float x = (XOf(200.0) + XOf(3000.0)) / 2.f;
  Drag(x, YOfBand(0.0), 0.f, 40.f);
  editor->view.DoubleClick(x, YOfBand(0.0));
  Drag(XOf(200.0), display->PlotRect().MH(), 50.f, 0.f);
  EXPECT_TRUE(dlg.host.empty());
}

TEST_P(SpectrumTest, TinyPlotDrawsNothingAndRefusesDrags) {
  for (int i = 0; i < 3; ++i) Send(*SineFrame(1000.0, 1.0, 4096 * i));
  // The rectangles are a plot 5 px wide, one with no size, and one whose right and bottom come
  // before its left and top.
  for (const IRECT r : {IRECT(100, 100, 105, 400), IRECT(100, 100, 100, 100), IRECT(100, 100, 90, 90)}) {
    display->SetTargetAndDrawRECTs(r);
    editor->view.RenderAll();
    dlg.host.clear();
    editor->view.MouseMove(r.L, r.T);
    editor->view.MouseDown(r.L, r.T);
    editor->view.MouseDrag(r.L + 3.f, r.T + 3.f);
    editor->view.MouseUp(r.L + 3.f, r.T + 3.f);
    // Other host events are allowed here; only events of kind 'p' are checked for.
    for (const auto& e : dlg.host) EXPECT_NE(e.kind, 'p') << "a value changed through a plot without area";
  }
}

// The readout's numbers stand in boxes of their own, clear of the row of frequency labels and
// the column of level labels, which stay as they were wherever the pointer is.
TEST_P(SpectrumTest, ThePointersReadoutLeavesTheLabelsAlone) {
  const IRECT p = display->PlotRect();
  // Packs each pixel's RGB into one int. It reads the row 6 px above the plot bottom across its
  // width, where the frequency labels stand, and the left 18 px down its height, where the level
  // labels stand.
  auto labelPixels = [&] {
    std::vector<int> pixels;
    for (float x = p.L; x < p.R; x += 1.f) {
      const IColor c = editor->At(x, p.B - 6.f);
      pixels.push_back(c.R + 256 * c.G + 65536 * c.B);
    }
    for (float y = p.T; y < p.B; y += 1.f)
      for (float x = p.L; x < p.L + 18.f; x += 1.f) {
        const IColor c = editor->At(x, y);
        pixels.push_back(c.R + 256 * c.G + 65536 * c.B);
      }
    return pixels;
  };
  const std::vector<int> before = labelPixels();
  const float y48 = p.B - 0.5f * p.H();
  // The pointer is placed over the middle, the bottom label row, the left label column, the 200 Hz
  // crossover near the bottom, and the top right corner.
  const std::pair<float, float> pointers[] = {{XOf(665.0), y48},
                                              {XOf(665.0), p.B - 2.f},
                                              {p.L + 3.f, p.B - 0.3f * p.H()},
                                              {XOf(200.0), p.B - 8.f},
                                              {p.R - 2.f, p.T + 1.f}};
  for (const auto& [x, y] : pointers) {
    editor->view.MouseMove(x, y);
    editor->view.RenderDirty();
    EXPECT_EQ(labelPixels(), before) << "pointer at " << x << ", " << y;
  }
  if (GetParam() == 2.f) {
    editor->view.MouseMove(XOf(665.0), y48);
    editor->view.RenderDirty();
    EXPECT_TRUE(editor->view.WritePNG(FERROLITH_TEST_OUTPUT "/spectrum-readout@2x.png"));
  }
}

// The bottom level label ("-96") stands above the row of frequency labels, not in it.
TEST_P(SpectrumTest, TheLowestLevelLabelStaysOutOfTheFrequencyRow) {
  const IRECT p = display->PlotRect();
  // Counts the distinct colours in the columns 2 to 18 px from the plot's left edge, over the
  // given rows.
  auto colours = [&](float top, float bottom) {
    std::vector<int> found;
    for (float y = top; y < bottom; y += 1.f)
      for (float x = p.L + 2.f; x < p.L + 18.f; x += 1.f) {
        const IColor c = editor->At(x, y);
        const int colour = c.R + 256 * c.G + 65536 * c.B;
        if (std::find(found.begin(), found.end(), colour) == found.end()) found.push_back(colour);
      }
    return found.size();
  };
  EXPECT_EQ(colours(p.B - 11.f, p.B - 2.f), 1u);  // the row: background only
  EXPECT_GT(colours(p.B - 23.f, p.B - 13.f), 1u); // just above it: the label
}

// Every SpectrumTest runs at scale 1 and again at scale 2.
INSTANTIATE_TEST_SUITE_P(Scales, SpectrumTest, ::testing::Values(1.f, 2.f));

} // namespace
