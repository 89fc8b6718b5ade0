// Turning the linear-phase split on and off while a tone plays moves the latency, and with it
// the delay of the dry path that bypass plays: the whole output fades out, the dry path takes
// its new delay from silence and everything fades back in, without a step, without allocating,
// and from then on the bypassed output is the input delayed by exactly the new latency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ClipCurve.h"
#include "ProcessingEngine.h"
#include "SignalAnalysis.h"

using namespace ferrolith;

namespace {

using analysis::LongestQuietRun;
using analysis::PeakOf;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 0.5;
constexpr double kToneHz = 100.0;
// Longer than the fade out, the linear-phase split's delay at 4x and the fade in.
constexpr int kSpan = 100 * kBlock;
// Spans enough for half a second of audio, what the old chain plays on at most while the split
// is built, and the span after the change.
constexpr int kMaxSpans = 6;

struct LatencyChangeCase {
  const char* name;
  int bypass;
  int delta; // the processed path heard as the difference the clipping makes
  int osIndex;
};

void PrintTo(const LatencyChangeCase& c, std::ostream* os) { *os << c.name; }

const LatencyChangeCase kCases[] = {
    {"BypassedAt1x", 1, 0, 0},
    {"BypassedAt4x", 1, 0, 2},
    {"DeltaAt1x", 0, 1, 0},
    {"DeltaAt4x", 0, 1, 2},
};

class LatencyChangeTest : public ::testing::TestWithParam<LatencyChangeCase> {
protected:
  void SetUp() override {
    const LatencyChangeCase& c = GetParam();
    settings.enableMultiBand = 1;
    settings.mbLinearPhaseMode = 1; // prepared with kernels, so no switch waits for the worker
    settings.bypassMode = c.bypass;
    settings.deltaMode = c.delta;
    for (int k = 1; k <= 3; ++k) {
      ClipStageSettings& band = settings.clipStage[static_cast<std::size_t>(k)];
      band.mode = kCurveHardClip;
      band.ceilingP_dBFS = -12.0; // the tone clips, so the delta is heard
    }
    EngineSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlockSize = kBlock;
    setup.osIndex = c.osIndex;
    engine.SeedDriftGenerator(1);
    engine.Prepare(setup, settings);
    tone.resize(static_cast<std::size_t>(kSpan * (1 + 3 * kMaxSpans)));
    for (std::size_t i = 0; i < tone.size(); ++i) {
      tone[i] = kAmplitude * std::sin(2 * kPi * kToneHz * static_cast<double>(i) / kRate);
    }
    left.resize(kSpan);
    right.resize(kSpan);
  }

  // Plays the next span of the tone into left and right; counts what the blocks allocate.
  void RunSpan() {
    for (int start = 0; start < kSpan; start += kBlock) {
      const double* in[2] = {tone.data() + position, tone.data() + position};
      double* out[2] = {left.data() + start, right.data() + start};
      const allocations::Scope audio;
      engine.Process(in, out, 2, 2, kBlock, settings, context);
      audioAllocations += audio.Made();
      position += kBlock;
    }
  }

  GlobalSettings settings;
  BlockContext context;
  ProcessingEngine engine;
  std::vector<double> tone;
  std::vector<double> left;
  std::vector<double> right;
  std::size_t position = 0;
  std::size_t audioAllocations = 0;
};

TEST_P(LatencyChangeTest, TheSplitTurnsOnAndOffWithoutAStep) {
  const LatencyChangeCase& c = GetParam();
  const double toneSlope = kAmplitude * 2 * kPi * kToneHz / kRate;
  const double fadeSlope = 1.0 / (0.005 * kRate);
  const double allowed = toneSlope + fadeSlope;
  const int splitLatency = engine.LatencySamples();

  RunSpan();
  double previous = left.back();
  const double steadyPeak = PeakOf(left, left.size() / 2, left.size());
  ASSERT_GT(steadyPeak, 0.1);
  for (const int linearPhase : {0, 1, 0}) {
    SCOPED_TRACE(std::string(c.name) + (linearPhase == 1 ? ": split on" : ": split off"));
    settings.mbLinearPhaseMode = linearPhase;
    // Switched on, the split is built by the factor worker while the old chain plays on (for at
    // most half a second of audio): spans follow until the change is heard, and one more.
    std::vector<double> heard;
    for (int span = 0; span < kMaxSpans; ++span) {
      const bool switched = engine.ActiveChain() == ProcessingEngine::ChainOf(settings) &&
                            engine.LatencySamples() == engine.LatencyFor(settings);
      RunSpan();
      for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "sample " << i;
        ASSERT_LE(std::fabs(left[i] - previous), allowed) << "sample " << i;
        ASSERT_LE(std::fabs(right[i] - left[i]), 1e-12) << "sample " << i;
        previous = left[i];
      }
      heard.insert(heard.end(), left.begin(), left.end());
      if (switched) break;
    }
    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_EQ(engine.ActiveChain(), ProcessingEngine::ChainOf(settings));
    EXPECT_EQ(engine.LatencySamples(), engine.LatencyFor(settings));
    EXPECT_EQ(engine.LatencySamples() == splitLatency, linearPhase == 1);
    EXPECT_GT(PeakOf(left, left.size() - 20 * kBlock, left.size()), 0.9 * steadyPeak) << "the sound comes back";
    if (c.bypass == 0) continue;

    EXPECT_GE(LongestQuietRun(heard, 0.02 * kAmplitude), 16) << "the dry path fades to silence";
    const int latency = engine.LatencySamples();
    const std::size_t spanStart = position - kSpan;
    for (std::size_t i = left.size() - 20 * kBlock; i < left.size(); ++i) {
      ASSERT_NEAR(left[i], tone[spanStart + i - static_cast<std::size_t>(latency)], 1e-12) << "sample " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LatencyChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LatencyChangeCase>& param) {
                           return std::string(param.param.name);
                         });

} // namespace
