// A steady tone played through the real plug-in with its editor open headless: the idle ticks
// hand the audio thread's records and levels to the displays, which then show the tone where an
// engineer expects it (meter level, peak history trace, spectrum peak), and the frame that
// follows redraws the displays' own rectangles only. A session of edits, hovers and tooltips over
// every kind of control then shows the same window drawn in parts as drawn whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ControlTag.h"
#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IPopupMenuControl.h"
#include "IVMeterControlOrv.h"
#include "IVPeakLevelControlOrv.h"
#include "IVSpectrumExtControlMBOrv.h"
#include "IVectorBase.h"
#include "MainThreadHost.h"
#include "ParamIds.h"

using namespace ferrolith;
using ferrolith_test::EditorSession;
using iplug::igraphics::IRECT;

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kTickFrames = 960; // the audio of one 20 ms idle tick
constexpr double kToneHz = 1000.0;
constexpr double kToneAmp = 0.5; // -6.02 dBFS
constexpr int kTicks = 60;

using Meter = displays::IVMeterControlOrv<2>;
using PeakHistory = displays::IVPeakLevelControlOrv<5, 1>;
using Spectrum = displays::IVSpectrumExtControlMBOrv<2, 4096, 0, 0>;

struct PluginDisplays : ::testing::Test {
  ferrolith_test::MainThreadHost host;
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession editor{plug};
  long long sample = 0;

  void SetUp() override {
    plug.SetHostConnection(&host);
    plug.SetSampleRate(kSampleRate);
    plug.SetBlockSize(kTickFrames);
    plug.ResetProcessing();
    editor.Open();
    ASSERT_TRUE(editor.IsOpen());
    for (int tag : {kCtrlTagMeterIn, kCtrlTagMeterOut, kCtrlTagPeakDisplay, kCtrlTagSpectrum})
      ASSERT_NE(editor.Graphics().FindControlByTag(tag), nullptr) << "the layout places display " << tag;
    editor.View().RenderAll();
  }
  template <typename Display>
  Display& Find(int tag) {
    auto* display = dynamic_cast<Display*>(editor.Graphics().FindControlByTag(tag));
    EXPECT_NE(display, nullptr);
    return *display;
  }
  // One tick: 20 ms of the tone through the plug-in, then the idle update.
  void PlayTick(double amplitude = kToneAmp) {
    std::vector<double> left(kTickFrames), right(kTickFrames), outL(kTickFrames), outR(kTickFrames);
    for (int i = 0; i < kTickFrames; ++i, ++sample)
      left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
          amplitude * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(sample) / kSampleRate);
    double* in[2] = {left.data(), right.data()};
    double* out[2] = {outL.data(), outR.data()};
    plug.ProcessAudioBlock(in, out, kTickFrames);
    editor.Idle();
  }
};

TEST_F(PluginDisplays, ASteadyToneShowsAtItsLevelAndFrequency) {
  for (int tick = 0; tick < kTicks; ++tick) PlayTick();
  const float toneDB = static_cast<float>(20.0 * std::log10(kToneAmp));

  // The meters: both channels of the input at the tone's peak level; the default processing
  // leaves a tone below the ceiling where it was.
  for (int tag : {kCtrlTagMeterIn, kCtrlTagMeterOut}) {
    const Meter& meter = Find<Meter>(tag);
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(meter.LevelDB(c), toneDB, 0.5f) << "meter " << tag << " channel " << c;
  }

  // The peak history: the newest columns of the output and input traces at the tone's peak.
  const PeakHistory& peak = Find<PeakHistory>(kCtrlTagPeakDisplay);
  ASSERT_GT(peak.HistoryLength(), 10);
  for (int trace : {0, 1})
    for (int column = peak.HistoryLength() - 10; column < peak.HistoryLength(); ++column)
      EXPECT_NEAR(peak.Column(trace, column), kToneAmp, 0.03) << "trace " << trace << " column " << column;
  // Earlier than the first tick nothing was played: the oldest columns are empty.
  EXPECT_FLOAT_EQ(peak.Column(0, 0), 0.f);

  // The spectrum, hidden behind the peak history, only kept its frames: shown, it analyses the
  // newest of them, and both signals peak in the bin of the tone.
  const Spectrum& spectrum = Find<Spectrum>(kCtrlTagSpectrum);
  EXPECT_TRUE(spectrum.IsHidden());
  EXPECT_EQ(*std::max_element(spectrum.Analyzer().Smoothed(1).begin(), spectrum.Analyzer().Smoothed(1).end()), 0.f);
  plug.SetParameterAndNotify(kBigView_mode, false, 1.0);
  ASSERT_FALSE(spectrum.IsHidden());
  EXPECT_FLOAT_EQ(spectrum.Analyzer().SampleRate(), static_cast<float>(kSampleRate));
  const double binHz = kSampleRate / 2.0 / (displays::SpectrumAnalyzer::kNumBins - 1);
  for (int signal : {0, 1}) {
    const auto& bins = spectrum.Analyzer().Smoothed(signal);
    const auto top = std::max_element(bins.begin(), bins.end()) - bins.begin();
    EXPECT_NEAR(static_cast<double>(top) * binHz, kToneHz, 1.5 * binHz) << "signal " << signal;
  }
}

// What plays while the editor is closed makes no records that would wait for it and show stale
// at its opening; once open, the displays fill again.
TEST_F(PluginDisplays, NothingPlayedWhileClosedArrivesAtTheOpening) {
  editor.Close();
  for (int tick = 0; tick < kTicks; ++tick) PlayTick();
  editor.Open();
  ASSERT_TRUE(editor.IsOpen());
  editor.Idle();
  const PeakHistory& peak = Find<PeakHistory>(kCtrlTagPeakDisplay);
  for (int trace : {0, 1})
    for (int column = 0; column < peak.HistoryLength(); ++column)
      ASSERT_FLOAT_EQ(peak.Column(trace, column), 0.f) << "trace " << trace << " column " << column;
  for (int tick = 0; tick < 10; ++tick) PlayTick();
  EXPECT_NEAR(peak.Column(0, peak.HistoryLength() - 1), kToneAmp, 0.03);
}

TEST_F(PluginDisplays, ATickRedrawsTheDisplaysRectanglesOnly) {
  PlayTick();
  ASSERT_TRUE(editor.View().RenderDirty());
  // Every drawn rectangle is one control's own (the displays and the readouts the tick
  // changed); the meters at both edges do not take the editor between them along.
  std::vector<IRECT> controls;
  editor.Graphics().ForEachControl([&](iplug::igraphics::IControl& c) { controls.push_back(c.GetRECT()); });
  for (const IRECT& drawn : editor.View().LastDrawnRects()) {
    const bool inside = std::any_of(controls.begin(), controls.end(), [&](const IRECT& d) {
      return drawn.L >= d.L && drawn.T >= d.T && drawn.R <= d.R && drawn.B <= d.B && d.W() < 900.f;
    });
    EXPECT_TRUE(inside) << drawn.L << "," << drawn.T << " - " << drawn.R << "," << drawn.B;
  }
  float drawnArea = 0.f;
  for (const IRECT& drawn : editor.View().LastDrawnRects()) drawnArea += drawn.W() * drawn.H();
  EXPECT_LT(drawnArea, 0.5f * static_cast<float>(editor.Graphics().Width() * editor.Graphics().Height()));
}

// The displays' level labels stay whole inside their plots at the scales users pick: the
// spectrum's top "0" and bottom "-96" show their full height, and no line of the peak history
// (its grid, the ceiling at 0 dB) runs through a label.
struct DisplayLabels : PluginDisplays, ::testing::WithParamInterface<float> {
  void SetUp() override {
    PluginDisplays::SetUp();
    editor.Close();
    plug.SetParameterAndNotify(kGUIScale, false, static_cast<double>(GetParam()));
    editor.Open();
  }
  int Px(float points) const { return static_cast<int>(std::lround(points * GetParam())); }
  // Rows of pixels between `top` and `bottom` (points) where the columns from `left` to `right`
  // hold a label's light ink, lighter than the grid and the body.
  int InkRows(float left, float top, float right, float bottom) {
    int rows = 0;
    for (int y = Px(top); y < Px(bottom); ++y) {
      bool ink = false;
      for (int x = Px(left); x < Px(right) && !ink; ++x) ink = editor.View().Pixel(x, y).R > 55;
      rows += ink ? 1 : 0;
    }
    return rows;
  }
};

TEST_P(DisplayLabels, SpectrumLabelsAtTheEdgesShowWhole) {
  plug.SetParameterAndNotify(kBigView_mode, false, 1.0);
  editor.Idle();
  editor.View().RenderAll();
  const IRECT p = Find<Spectrum>(kCtrlTagSpectrum).PlotRect();
  // A digit is about 9 points high at the labels' size; cut in half it shows 4 or 5.
  const int digit = Px(7.f);
  EXPECT_GE(InkRows(p.L + 8.f, p.T, p.L + 19.f, p.T + 14.f), digit) << "the top label, 0";
  // The bottom label stands above the row of frequency labels (12 points high).
  EXPECT_GE(InkRows(p.L + 8.f, p.B - 26.f, p.L + 19.f, p.B - 12.f), digit) << "the bottom label, -96";
}

TEST_P(DisplayLabels, NoLineOfThePeakHistoryRunsThroughALabel) {
  editor.Idle();
  editor.View().RenderAll();
  const IRECT p = Find<PeakHistory>(kCtrlTagPeakDisplay).PlotRect();
  auto& view = editor.View();
  int lines = 0;
  for (int y = Px(p.T) + 1; y < Px(p.B) - 1; ++y) {
    // A row of a line: lighter than the body at the plot's left, where no label is.
    const iplug::igraphics::IColor left = view.Pixel(Px(p.L + 5.f), y);
    if (left.R < 45 && left.G < 45) continue;
    ++lines;
    for (int x = Px(p.R - 20.f); x < Px(p.R) - 1; ++x) {
      const iplug::igraphics::IColor c = view.Pixel(x, y);
      ASSERT_TRUE(std::abs(c.R - left.R) <= 3 && std::abs(c.G - left.G) <= 3 && std::abs(c.B - left.B) <= 3)
          << "a label lies over the line at pixel row " << y << " (column " << x << ")";
    }
  }
  EXPECT_GT(lines, 5) << "the plot's lines were found";
}

INSTANTIATE_TEST_SUITE_P(AtTheScalesUsersPick, DisplayLabels, ::testing::Values(1.f, 1.25f, 1.98f),
                         [](const ::testing::TestParamInfo<float>& scale) {
                           return "Scale" + std::to_string(static_cast<int>(std::lround(scale.param * 100.f)));
                         });

// Whatever a control draws stays inside what the next frame repaints. A session of steps (the
// meters moving, edits, hovers, tooltips, groups shown, hidden and disabled, value texts of any
// width, the in-window menu and value entry) runs at each size users pick; after every step the
// window drawn in parts equals the window drawn whole.
struct RedrawSession : PluginDisplays, ::testing::WithParamInterface<float> {
  double nowMs = 0.0;
  int meterTicks = 0, meterTicksInBands = 0;

  void SetUp() override {
    PluginDisplays::SetUp();
    editor.Close();
    plug.SetParameterAndNotify(kGUIScale, false, static_cast<double>(GetParam()));
    editor.Open();
    ASSERT_EQ(editor.Graphics().GetDrawScale(), GetParam());
    editor.View().RenderAll();
  }
  iplug::igraphics::HeadlessRenderer& View() { return editor.View(); }
  void Set(int param, double plain) {
    plug.SetParameterAndNotify(param, false, plain);
    editor.Idle();
  }
  // The control the user sees for the parameter.
  iplug::igraphics::IControl& Shown(int param) {
    iplug::igraphics::IControl* found = nullptr;
    editor.Graphics().ForEachControl([&](iplug::igraphics::IControl& c) {
      if (!found && !c.IsHidden() && c.GetParamIdx() == param) found = &c;
    });
    EXPECT_NE(found, nullptr) << "a control shows parameter " << param;
    return *found;
  }
  const iplug::igraphics::IVectorBase& Vector(int param) {
    return dynamic_cast<const iplug::igraphics::IVectorBase&>(Shown(param));
  }
  // The pointer rests until the tooltip shows.
  void Rest(float x, float y) {
    View().MouseMove(x, y);
    editor.Graphics().OnTimer(nowMs);
    nowMs += 2.0 * iplug::igraphics::IGraphics::kTooltipDelayMs;
    editor.Graphics().OnTimer(nowMs);
    EXPECT_FALSE(editor.Graphics().GetShownTooltip().empty()) << "a tooltip at " << x << "," << y;
    const IRECT shown = editor.Graphics().GetShownTooltipRect(), window = editor.Graphics().GetBounds();
    EXPECT_TRUE(shown.L >= window.L && shown.T >= window.T && shown.R <= window.R && shown.B <= window.B)
        << "the tooltip at " << x << "," << y << " stays inside the window";
  }
  // Time passes with the pointer still: long enough for a tooltip to show.
  void Linger() {
    editor.Graphics().OnTimer(nowMs);
    nowMs += 2.0 * iplug::igraphics::IGraphics::kTooltipDelayMs;
    editor.Graphics().OnTimer(nowMs);
  }
  void Drag(float x, float y, float dx, float dy) {
    View().MouseMove(x, y);
    View().MouseDown(x, y);
    View().MouseDrag(x + dx, y + dy);
    View().MouseUp(x + dx, y + dy);
  }
  void MeterTick() {
    PlayTick(0.3 + 0.25 * std::sin(0.9 * meterTicks));
    View().RenderDirty();
    const IRECT input = Find<Meter>(kCtrlTagMeterIn).GetRECT();
    float drawn = 0.f;
    for (const IRECT& r : View().LastDrawnRects())
      if (r.L >= input.L && r.R <= input.R) drawn += r.H();
    ++meterTicks;
    meterTicksInBands += drawn > 0.f && drawn < input.H() / 2.f ? 1 : 0;
  }
};

// Cairo rounds the coverage of a shape cut by another clip a level or two differently; what is
// left behind or missing differs by far more.
bool SameColour(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFFu), cb = static_cast<int>((b >> shift) & 0xFFu);
    if (std::abs(ca - cb) > 3) return false;
  }
  return true;
}

struct RedrawStep {
  const char* name;
  void (*act)(RedrawSession&);
  int repeat = 1;
};

constexpr int kStage1 = 1; // the first band

const RedrawStep kRedrawSteps[] = {
    {"the meters swell and fade", [](RedrawSession& s) { s.MeterTick(); }, 12},
    {"a knob is dragged",
     [](RedrawSession& s) {
       const IRECT w = s.Vector(kClip0SatDrive_pct).GetWidgetRect();
       s.Drag(w.MW(), w.MH(), 0.f, -40.f);
     }},
    {"a knob shows its widest value", [](RedrawSession& s) { s.Set(kClip0InputVolume_dB, 10.52); }},
    {"the knob's value narrows again", [](RedrawSession& s) { s.Set(kClip0InputVolume_dB, 0.0); }},
    {"the pointer hovers a knob's value",
     [](RedrawSession& s) {
       const IRECT v = s.Vector(kClip0InputVolume_dB).GetValueRect();
       s.View().MouseMove(v.MW(), v.MH());
     }},
    {"a tooltip shows over a knob",
     [](RedrawSession& s) {
       const IRECT r = s.Shown(kClip0SatFeedback_pct).GetRECT();
       s.Rest(r.MW(), r.MH());
     }},
    {"the pointer moves on to the next knob",
     [](RedrawSession& s) {
       const IRECT r = s.Shown(kClip0SatDrive_pct).GetRECT();
       s.View().MouseMove(r.MW(), r.MH());
     }},
    {"a long tooltip shows at the window's right edge",
     [](RedrawSession& s) {
       const IRECT r = s.Shown(kBypass_mode).GetRECT();
       s.Rest(r.MW(), r.MH());
     }},
    {"the pointer leaves the window", [](RedrawSession& s) { s.editor.Graphics().OnMouseOut(); }},
    {"multiband mode shows the bands", [](RedrawSession& s) { s.Set(kEnableMultiBand, 1.0); }},
    {"the shown band is switched off", [](RedrawSession& s) { s.Set(ClipParamIdx(kStage1, kClipActiveOffset), 0.0); }},
    {"the band is switched on again", [](RedrawSession& s) { s.Set(ClipParamIdx(kStage1, kClipActiveOffset), 1.0); }},
    {"value boxes show their widest values",
     [](RedrawSession& s) {
       s.Set(ClipParamIdx(kStage1, kClipOutputVolumeOffset), -23.99);
       s.Set(kMB1CrossOverFreq, 19999.0);
     }},
    {"value boxes narrow again",
     [](RedrawSession& s) {
       s.Set(ClipParamIdx(kStage1, kClipOutputVolumeOffset), 0.0);
       s.Set(kMB1CrossOverFreq, 3000.0);
     }},
    {"the saturation menu shows its widest entry",
     [](RedrawSession& s) { s.Set(ClipParamIdx(kStage1, kClipSatTypeOffset), 2.0); }},
    {"dual clip mode swaps the clip controls",
     [](RedrawSession& s) { s.Set(ClipParamIdx(kStage1, kClipDualModeOffset), 1.0); }},
    {"the spectrum is shown", [](RedrawSession& s) { s.Set(kBigView_mode, 1.0); }},
    {"the spectrum's tooltip shows at its bottom right corner",
     [](RedrawSession& s) {
       const IRECT r = s.Find<Spectrum>(kCtrlTagSpectrum).GetRECT();
       s.Rest(r.R - 4.f, r.B - 4.f);
     }},
    {"a band level handle is hovered",
     [](RedrawSession& s) {
       const IRECT h = s.Find<Spectrum>(kCtrlTagSpectrum).HandleRect(Spectrum::kLevel2);
       s.View().MouseMove(h.MW(), h.MH());
     }},
    {"the band level handle is dragged, with rests that show no tooltip",
     [](RedrawSession& s) {
       const IRECT h = s.Find<Spectrum>(kCtrlTagSpectrum).HandleRect(Spectrum::kLevel2);
       s.Rest(h.MW(), h.MH());
       s.View().MouseDown(h.MW(), h.MH());
       EXPECT_TRUE(s.editor.Graphics().GetShownTooltip().empty()) << "the tooltip goes as the drag starts";
       s.Linger();
       s.View().MouseDrag(h.MW(), h.MH() + 30.f);
       s.Linger();
       EXPECT_TRUE(s.editor.Graphics().GetShownTooltip().empty()) << "no tooltip while the drag lasts";
       s.View().MouseUp(h.MW(), h.MH() + 30.f);
     }},
    {"a menu opens",
     [](RedrawSession& s) {
       const IRECT r = s.Shown(kOSMode).GetRECT();
       s.View().MouseMove(r.MW(), r.MH());
       s.View().Click(r.MW(), r.MH());
     }},
    {"the menu is dismissed", [](RedrawSession& s) { s.View().Key(iplug::igraphics::EKey::Escape); }},
    {"a value box takes typed text",
     [](RedrawSession& s) {
       const IRECT r = s.Shown(kMB0CrossOverFreq).GetRECT();
       s.View().DoubleClick(r.MW(), r.MH());
       s.View().Type("123456789012345");
     }},
    {"the value entry is cancelled", [](RedrawSession& s) { s.View().Key(iplug::igraphics::EKey::Escape); }},
    {"the clip response is shown", [](RedrawSession& s) { s.Set(kBigView_mode, 2.0); }},
    {"the score view is shown", [](RedrawSession& s) { s.Set(kInfoView_mode, 1.0); }},
    {"single-band mode hides the bands", [](RedrawSession& s) { s.Set(kEnableMultiBand, 0.0); }},
    {"a ceiling slider is dragged",
     [](RedrawSession& s) {
       const IRECT w = s.Vector(kClip0Ceiling_dBFS).GetWidgetRect();
       s.Drag(w.MW(), w.MH(), 0.f, 60.f);
     }},
    {"the peak history is shown again", [](RedrawSession& s) { s.Set(kBigView_mode, 0.0); }},
    {"the pointer reads the peak history",
     [](RedrawSession& s) {
       const IRECT r = s.Find<PeakHistory>(kCtrlTagPeakDisplay).GetRECT();
       s.View().MouseMove(r.R - 10.f, r.T + 10.f);
     }},
    {"a tooltip shows over the preset name", [](RedrawSession& s) { s.Rest(480.f, 20.f); }},
    {"the preset menu opens, and its tooltip goes and stays away",
     [](RedrawSession& s) {
       s.View().Click(480.f, 20.f);
       ASSERT_TRUE(s.editor.Graphics().IsPopupMenuOpen());
       EXPECT_TRUE(s.editor.Graphics().GetShownTooltip().empty());
       s.Linger();
       s.View().MouseMove(480.f, 60.f); // over the menu
       s.Linger();
       EXPECT_TRUE(s.editor.Graphics().GetShownTooltip().empty());
     }},
    {"a preset is chosen: the preset menu's tooltip does not come back over the display below",
     [](RedrawSession& s) {
       auto* menu = s.editor.Graphics().GetPopupMenuControl();
       const IRECT init = menu->GetItemRect(menu->GetPanels().at(0), 8); // "Init"
       s.View().Click(init.MW(), init.MH());
       ASSERT_FALSE(s.editor.Graphics().IsPopupMenuOpen());
       EXPECT_TRUE(s.editor.Graphics().GetShownTooltip().empty());
       s.Linger();
       EXPECT_EQ(s.editor.Graphics().GetShownTooltip(), s.editor.Graphics().GetMouseOverControl()->GetTooltip());
     }},
    {"a preset file dropped on the preset name shows its name",
     [](RedrawSession& s) {
       const std::string path = s.plug.Paths().DataFolderPath() + "/Dropped Here.ovs";
       ASSERT_TRUE(s.plug.SavePresetFile(path));
       ASSERT_TRUE(s.editor.Graphics().OnDrop(480.f, 20.f, path.c_str()));
       std::remove(path.c_str());
       EXPECT_EQ(s.plug.GetPreset(s.plug.GetCurrentPresetIdx())->name, "Dropped Here");
     }},
    {"a picture switch is hovered and shows its tooltip",
     [](RedrawSession& s) {
       const IRECT r = s.Shown(kParamAB).GetRECT();
       s.Rest(r.MW(), r.MH());
     }},
    {"tooltips are switched off while one shows",
     [](RedrawSession& s) {
       s.Set(kTooltips_mode, 0.0);
       EXPECT_TRUE(s.editor.Graphics().GetShownTooltip().empty());
     }},
};

TEST_P(RedrawSession, EveryStepDrawnInPartsShowsWhatAWholeRedrawShows) {
  const float s = editor.Graphics().GetDrawScale();
  for (const RedrawStep& step : kRedrawSteps) {
    for (int i = 0; i < step.repeat; ++i) {
      step.act(*this);
      View().RenderDirty();
      const std::vector<uint32_t> parts = View().Snapshot();
      View().RenderAll();
      const std::vector<uint32_t> whole = View().Snapshot();
      ASSERT_EQ(parts.size(), whole.size());
      // Where the two differ, in points, to find the control that drew outside its area.
      IRECT differ;
      int count = 0;
      const auto width = static_cast<size_t>(View().PixelWidth());
      for (size_t p = 0; p < parts.size(); ++p) {
        if (SameColour(parts[p], whole[p])) continue;
        const size_t row = p / width;
        const auto x = static_cast<float>(p - row * width), y = static_cast<float>(row);
        differ = differ.Union(IRECT(x / s, y / s, (x + 1.f) / s, (y + 1.f) / s));
        ++count;
      }
      EXPECT_EQ(count, 0) << step.name << " (" << i << "): " << count << " pixels differ within " << differ.L << ","
                          << differ.T << " - " << differ.R << "," << differ.B;
    }
  }
  EXPECT_GT(meterTicksInBands, meterTicks / 3) << "most meter moves redraw bands of the meters";
}

INSTANTIATE_TEST_SUITE_P(AtEachScale, RedrawSession, ::testing::Values(1.f, 1.25f, 2.f),
                         [](const ::testing::TestParamInfo<float>& scale) {
                           return "Scale" + std::to_string(static_cast<int>(scale.param * 100.f));
                         });
} // namespace
