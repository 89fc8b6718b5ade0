// A steady tone played through the real plug-in with its editor open headless: the idle ticks
// hand the audio thread's records and levels to the displays, which then show the tone where an
// engineer expects it (meter level, peak history trace, spectrum peak), and the frame that
// follows redraws the displays' own rectangles only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ControlTag.h"
#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IVMeterControlOrv.h"
#include "IVPeakLevelControlOrv.h"
#include "IVSpectrumExtControlMBOrv.h"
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

// A swelling and fading tone moves the meters by a few segments a tick: they redraw in bands
// over the editor's own background, and the screen shows what a whole redraw shows.
TEST_F(PluginDisplays, MetersRedrawnInBandsShowWhatAWholeRedrawShows) {
  // At twice the size, where a point is two pixels.
  editor.Close();
  plug.SetParameterAndNotify(kGUIScale, false, 2.0);
  editor.Open();
  editor.View().RenderAll();
  const float s = editor.Graphics().GetDrawScale();
  ASSERT_EQ(s, 2.f);
  auto capture = [&](const IRECT& r) {
    std::vector<uint32_t> pixels;
    for (int y = static_cast<int>(r.T * s); y < static_cast<int>(r.B * s); ++y)
      for (int x = static_cast<int>(r.L * s); x < static_cast<int>(r.R * s); ++x) {
        const iplug::igraphics::IColor c = editor.View().Pixel(x, y);
        pixels.push_back(static_cast<uint32_t>(c.R << 16 | c.G << 8 | c.B));
      }
    return pixels;
  };
  const IRECT input = Find<Meter>(kCtrlTagMeterIn).GetRECT(), output = Find<Meter>(kCtrlTagMeterOut).GetRECT();
  int partial = 0;
  for (int tick = 0; tick < 40; ++tick) {
    PlayTick(0.3 + 0.25 * std::sin(0.3 * tick));
    editor.View().RenderDirty();
    float drawn = 0.f;
    for (const IRECT& r : editor.View().LastDrawnRects())
      if (r.L >= input.L && r.R <= input.R) drawn += r.H();
    partial += drawn > 0.f && drawn < input.H() / 2.f ? 1 : 0;
    const std::vector<uint32_t> in = capture(input), out = capture(output);
    editor.View().RenderAll();
    ASSERT_TRUE(in == capture(input)) << "input meter, tick " << tick;
    ASSERT_TRUE(out == capture(output)) << "output meter, tick " << tick;
  }
  EXPECT_GT(partial, 10) << "most moves redraw bands of the meter";
}

} // namespace
