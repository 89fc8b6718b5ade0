/*
 * Exercises the ClipCurveView that ProcessingEngine hands out through CurveView. Tests prepare an
 * engine with the first clip stage configured, process audio, then evaluate curve points from the
 * view: EvaluateActiveClipCurve for single points, and EvaluateForDisplay bracketed by kSweepBegin
 * and kSweepEnd for sweeps. The checks pin that the view shows the shaping curve without
 * saturation or smart silence, that no evaluation changes a later one, and that it can be read
 * while another thread processes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "DspMath.h"
#include "EngineTestSupport.h"

using namespace ferrolith;

namespace {

TEST(ClipCurveView, EvaluatesTheActiveStagesPureCurve) {
  ProcessingEngine engine;
  GlobalSettings settings;
  settings.clipStage[0].mode = kCurveHardClip;
  settings.clipStage[0].ceilingP_dBFS = -6.0;
  // Saturation is on at full drive, yet the expected points are those of the bare hard clip, so
  // the view must leave saturation out.
  settings.clipStage[0].satPower = 1;
  settings.clipStage[0].satDrive_pct = 100.0;
  engine.Prepare(EngineSetup{}, settings);
  StereoBuffers in(16);
  StereoBuffers out(16);
  engine.Process(in.In(), out.Out(), 2, 2, 16, settings, BlockContext{});
  ClipCurveView& view = engine.CurveView();
  // 0.9 is above the -6 dBFS ceiling and must come out at DbToAmp(-6.0) ≈ 0.501, while 0.3 lies
  // below it and passes unchanged; indices 1 and 5 name no band and return the input.
  EXPECT_NEAR(view.EvaluateActiveClipCurve(0.9f, 0, 0), dspmath::DbToAmp(-6.0), 1e-6);
  EXPECT_FLOAT_EQ(view.EvaluateActiveClipCurve(0.3f, 0, 0), 0.3f);
  EXPECT_FLOAT_EQ(view.EvaluateActiveClipCurve(0.7f, 1, 5), 0.7f); // no such band
}

TEST(ClipCurveView, CurveDoesNotDependOnWhatWasEvaluatedBefore) {
  ProcessingEngine engine;
  GlobalSettings settings;
  settings.clipStage[0].mode = kCurveClipAdv;
  settings.clipStage[0].toneP_pct = 80.0;
  settings.clipStage[0].satPower = 1;
  settings.clipStage[0].satDrive_pct = 100.0;
  // Smart silence is on in the settings, but the view's curve must still shape a 1e-14 input, as
  // the last check shows.
  settings.smartSilenceMode = 1;
  engine.Prepare(EngineSetup{}, settings);
  StereoBuffers in(16);
  StereoBuffers out(16);
  engine.Process(in.In(), out.Out(), 2, 2, 16, settings, BlockContext{});
  ClipCurveView& view = engine.CurveView();
  const float first = view.EvaluateActiveClipCurve(0.4f, 0, 0);
  // A thousand points from -5.0 up to 4.99 lie in between; the repeat of 0.4 must be bit-identical
  // to the first.
  for (int i = 0; i < 1000; ++i) view.EvaluateActiveClipCurve(static_cast<float>(i) * 0.01f - 5.0f, 0, 0);
  EXPECT_EQ(view.EvaluateActiveClipCurve(0.4f, 0, 0), first);
  EXPECT_EQ(view.EvaluateActiveClipCurve(1e-14f, 0, 0) != 1e-14f, true); // no smart silence
}

// The main thread evaluates while the audio thread keeps changing the curve; run under
// ThreadSanitizer this shows the hand-over is race-free.
TEST(ClipCurveView, EvaluationWhileProcessingIsRaceFree) {
  ProcessingEngine engine;
  GlobalSettings settings;
  settings.clipStage[0].mode = kCurveTanh;
  engine.Prepare(EngineSetup{}, settings);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    // The audio thread changes its own copy of the settings, so only the engine is shared between
    // the threads.
    GlobalSettings local = settings;
    StereoBuffers in(64);
    StereoBuffers out(64);
    for (int k = 0; k < 300; ++k) {
      // The ceiling cycles through 0, -1, ..., -19 dBFS, changing on every block.
      local.clipStage[0].ceilingP_dBFS = -(k % 20);
      engine.Process(in.In(), out.Out(), 2, 2, 64, local, BlockContext{});
    }
    stop = true;
  });
  ClipCurveView& view = engine.CurveView();
  while (!stop) {
    // Input 2.0 exceeds every ceiling used, so each result must be one of those ceilings, between
    // DbToAmp(-19.0) and 1.0.
    const float y = view.EvaluateActiveClipCurve(2.0f, 0, 0);
    ASSERT_LE(y, 1.0f + 1e-6f);
    ASSERT_GE(y, static_cast<float>(dspmath::DbToAmp(-19.0)) - 1e-6f);
  }
  audio.join();
}

} // namespace

namespace {

// A sweep takes its settings once and starts from cleared units: it draws the same curve
// whatever was evaluated between two sweeps.
TEST(ClipCurveView, DisplaySweepsRepeatExactly) {
  ProcessingEngine engine;
  GlobalSettings settings;
  settings.clipStage[0].mode = kCurveTanh;
  settings.clipStage[0].satPower = 1;
  settings.clipStage[0].satDrive_pct = 100.0;
  engine.Prepare(EngineSetup{}, settings);
  StereoBuffers in(16);
  StereoBuffers out(16);
  engine.Process(in.In(), out.Out(), 2, 2, 16, settings, BlockContext{});
  ClipCurveView& view = engine.CurveView();
  auto sweep = [&view] {
    std::vector<float> ys;
    // Each sweep takes 241 points from -1.2 to 1.2 in steps of 0.01 between the begin and end
    // calls, whose x argument is 0.
    view.EvaluateForDisplay(0.f, ClipCurveView::kSweepBegin, 0, 0);
    for (int i = 0; i <= 240; ++i)
      ys.push_back(view.EvaluateForDisplay(static_cast<float>(i) * 0.01f - 1.2f, ClipCurveView::kPoint, 0, 0));
    view.EvaluateForDisplay(0.f, ClipCurveView::kSweepEnd, 0, 0);
    return ys;
  };
  const std::vector<float> first = sweep();
  // A kPoint evaluation outside any sweep, kept to compare after the single evaluations below.
  const float point = view.EvaluateForDisplay(0.5f, ClipCurveView::kPoint, 0, 0);
  // Five thousand evaluations of values in [-1, 1] run between the two sweeps; neither the second
  // sweep nor the lone point may differ by a bit.
  for (int i = 0; i < 5000; ++i) view.EvaluateActiveClipCurve(std::sin(static_cast<float>(i)), 0, 0);
  EXPECT_EQ(sweep(), first);
  EXPECT_EQ(view.EvaluateForDisplay(0.5f, ClipCurveView::kPoint, 0, 0), point);
}

} // namespace
