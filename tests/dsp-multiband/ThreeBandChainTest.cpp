// The three-band chain as the engine runs it: solo and mute, inactive stages, what is heard
// (normal, monitor, delta), the multiband output volume and ceiling, and changes of chain.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ClipCurve.h"
#include "CrossoverBank.h"
#include "DspMath.h"
#include "ProcessingEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kPi = 3.14159265358979323846;

using Signal = std::array<std::vector<double>, 2>;

// A test tone with content in all three bands (crossovers at 200 Hz and 3 kHz), different on
// the two sides.
Signal ThreeBandTone(int frames, double amplitude = 0.4) {
  Signal s;
  for (auto& c : s) c.resize(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = i / kRate;
    const auto ii = static_cast<std::size_t>(i);
    s[0][ii] = amplitude * (std::sin(2 * kPi * 90 * t) + std::sin(2 * kPi * 1100 * t) + std::sin(2 * kPi * 9000 * t));
    s[1][ii] =
        amplitude * (std::sin(2 * kPi * 70 * t + 1) + std::sin(2 * kPi * 800 * t) + std::sin(2 * kPi * 7000 * t + 2));
  }
  return s;
}

Signal Sine(int frames, double hz, double amplitude) {
  Signal s;
  for (auto& c : s) c.resize(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    s[0][static_cast<std::size_t>(i)] = s[1][static_cast<std::size_t>(i)] =
        amplitude * std::sin(2 * kPi * hz * i / kRate);
  }
  return s;
}

class ThreeBandChainTest : public ::testing::Test {
protected:
  ThreeBandChainTest() {
    settings.enableMultiBand = 1;
    for (int k = 1; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].mode = kCurveHardClip;
  }

  void Prepare(int osIndex = 0) {
    engine.SeedDriftGenerator(1);
    EngineSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlockSize = kBlock;
    setup.osIndex = osIndex;
    engine.Prepare(setup, settings);
  }

  // Runs the signal block by block with the current settings.
  Signal Run(const Signal& in) {
    const int frames = static_cast<int>(in[0].size());
    Signal out;
    for (auto& c : out) c.assign(in[0].size(), 0.0);
    for (int start = 0; start < frames; start += kBlock) {
      const int length = std::min(kBlock, frames - start);
      const auto s = static_cast<std::size_t>(start);
      const double* inPtr[2] = {in[0].data() + s, in[1].data() + s};
      double* outPtr[2] = {out[0].data() + s, out[1].data() + s};
      engine.Process(inPtr, outPtr, 2, 2, length, settings, context);
    }
    return out;
  }

  GlobalSettings settings;
  BlockContext context;
  ProcessingEngine engine;
};

double Rms(const std::vector<double>& x, std::size_t from) {
  double sum = 0.0;
  for (std::size_t i = from; i < x.size(); ++i) sum += x[i] * x[i];
  return std::sqrt(sum / static_cast<double>(x.size() - from));
}

double Peak(const std::vector<double>& x, std::size_t from = 0) {
  double peak = 0.0;
  for (std::size_t i = from; i < x.size(); ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

// One band's stage as configured in the table: a hard clip at a ceiling and an output gain.
struct BandSetup {
  int active = 1;
  int solo = 0;
  int mute = 0;
  double ceiling_dB = 0.0;
  double outputVolume_dB = 0.0;
};

struct ChainCase {
  const char* name;
  std::array<BandSetup, 3> band;
  int monitor = 0;
  int delta = 0;
  int activeBand = 0;
};

// Every band clips (the tone's bands peak near 0.4 to 0.8), each at its own ceiling and gain.
constexpr BandSetup kB1{1, 0, 0, -14.0, -1.0};
constexpr BandSetup kB2{1, 0, 0, -12.0, -2.0};
constexpr BandSetup kB3{1, 0, 0, -10.0, -3.0};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

BandSetup With(BandSetup b, int active, int solo, int mute) {
  b.active = active;
  b.solo = solo;
  b.mute = mute;
  return b;
}

const ChainCase kChainCases[] = {
    {"AllHeard", {kB1, kB2, kB3}},
    {"SoloWinsOverMute", {With(kB1, 1, 0, 1), With(kB2, 1, 1, 1), kB3}},
    {"TwoSolos", {With(kB1, 1, 1, 0), kB2, With(kB3, 1, 1, 1)}},
    {"MutedBand", {kB1, kB2, With(kB3, 1, 0, 1)}},
    {"InactiveBandPassesUnprocessed", {kB1, With(kB2, 0, 0, 0), kB3}},
    {"AllInactive", {With(kB1, 0, 0, 0), With(kB2, 0, 0, 0), With(kB3, 0, 0, 0)}},
    {"SoloedInactiveBand", {kB1, With(kB2, 0, 1, 0), kB3}},
    {"MonitorPlaysSelectedStageWithoutVolume", {kB1, kB2, kB3}, 1, 0, 1},
    {"MonitorIgnoresSoloAndMute", {With(kB1, 1, 1, 0), kB2, With(kB3, 1, 0, 1)}, 1, 0, 2},
    {"MonitorOfInactiveBandIsSilent", {kB1, With(kB2, 0, 0, 0), kB3}, 1, 0, 1},
    {"DeltaPlaysWhatTheHeardBandsLost", {kB1, kB2, kB3}, 0, 1},
    {"DeltaWithSolo", {kB1, With(kB2, 1, 1, 0), kB3}, 0, 1},
    {"DeltaWithMute", {With(kB1, 1, 0, 1), kB2, kB3}, 0, 1},
    {"DeltaMonitorPlaysSelectedStageDelta", {kB1, kB2, kB3}, 1, 1, 2},
    {"DeltaMonitorOfInactiveBandIsSilent", {With(kB1, 0, 0, 0), kB2, kB3}, 1, 1, 0},
};

class ThreeBandChainTableTest : public ThreeBandChainTest,
                                public ::testing::WithParamInterface<std::tuple<ChainCase, int>> {};

// The output follows a model built on an independent split: each stage is a clamp and a gain,
// its delta the part the clamp removed.
TEST_P(ThreeBandChainTableTest, OutputFollowsSoloMuteActiveAndListeningChoice) {
  const auto& [c, slope] = GetParam();
  const double volume_dB = -4.0;
  settings.mbFilterSlope = slope;
  settings.mbOutputVolume_dB = volume_dB;
  settings.monitorMode = c.monitor;
  settings.deltaMode = c.delta;
  settings.activeBand = c.activeBand;
  for (int k = 0; k < 3; ++k) {
    const BandSetup& b = c.band[static_cast<std::size_t>(k)];
    ClipStageSettings& s = settings.clipStage[static_cast<std::size_t>(k + 1)];
    s.active = b.active;
    s.solo = b.solo;
    s.mute = b.mute;
    s.ceilingP_dBFS = s.ceilingN_dBFS = b.ceiling_dB;
    s.outputVolume_dB = b.outputVolume_dB;
  }
  Prepare();
  const int frames = 40 * kBlock;
  const Signal in = ThreeBandTone(frames);
  const Signal out = Run(in);

  bool anySolo = false;
  for (const BandSetup& b : c.band) anySolo = anySolo || b.solo >= 1;
  const double g = dspmath::DbToAmp(volume_dB);
  for (int side = 0; side < 2; ++side) {
    CrossoverBank bank;
    SetupCrossoverBank(bank, slope, settings.mb0CrossOverFreq, settings.mb1CrossOverFreq, kRate);
    double heardPeak = 0.0;
    for (int i = 0; i < frames; ++i) {
      const CrossoverBands split = bank.Split(slope, in[static_cast<std::size_t>(side)][static_cast<std::size_t>(i)]);
      const std::array<double, 3> dry{split.low, split.mid, split.high};
      double sum = 0.0;
      double drySum = 0.0;
      double tapOut = 0.0;
      double tapDelta = 0.0;
      for (int k = 0; k < 3; ++k) {
        const BandSetup& b = c.band[static_cast<std::size_t>(k)];
        const double x = dry[static_cast<std::size_t>(k)];
        const double ceiling = dspmath::DbToAmp(b.ceiling_dB);
        const double a = dspmath::DbToAmp(b.outputVolume_dB);
        const double clipped = std::clamp(x, -ceiling, ceiling);
        const double processed = b.active >= 1 ? a * clipped : x;
        const bool heard = anySolo ? b.solo >= 1 : b.mute < 1;
        sum += heard ? processed : 0.0;
        drySum += x;
        if (k == c.activeBand && b.active >= 1) {
          tapOut = a * clipped;
          tapDelta = a * (x - clipped);
        }
      }
      double expected;
      if (c.monitor == 1) expected = c.delta == 1 ? tapDelta : tapOut;
      else expected = c.delta == 1 ? g * (drySum - sum) : g * sum;
      const double y = out[static_cast<std::size_t>(side)][static_cast<std::size_t>(i)];
      ASSERT_NEAR(y, expected, 1e-9) << c.name << " side " << side << " sample " << i;
      heardPeak = std::max(heardPeak, std::fabs(expected));
    }
    // Cases that are not meant to be silent really carry signal.
    if (std::string(c.name).find("Silent") == std::string::npos) {
      EXPECT_GT(heardPeak, 0.01) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreeBandChainTableTest,
                         ::testing::Combine(::testing::ValuesIn(kChainCases), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<ChainCase, int>>& param) {
                           return std::string(std::get<0>(param.param).name) + "_Slope" +
                                  std::to_string(std::get<1>(param.param));
                         });

// Stages that change nothing leave the IIR split's all-pass sum: the level of every tone is
// kept, and delta listening nulls.
TEST_F(ThreeBandChainTest, TransparentStagesKeepTheLevelAndNullTheDeltaWithIirSplit) {
  for (int k = 1; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].ceilingP_dBFS = 12.0;
  for (int slope : {0, 1}) {
    for (double hz : {40.0, 200.0, 900.0, 3000.0, 12000.0}) {
      settings.mbFilterSlope = slope;
      settings.deltaMode = 0;
      Prepare();
      const int frames = 12000;
      const Signal in = Sine(frames, hz, 0.5);
      const Signal out = Run(in);
      const std::size_t settled = 6000;
      const double ratio_dB = 20.0 * std::log10(Rms(out[0], settled) / Rms(in[0], settled));
      EXPECT_NEAR(ratio_dB, 0.0, 0.01) << "slope " << slope << " at " << hz << " Hz";

      settings.deltaMode = 1;
      Prepare();
      const Signal delta = Run(in);
      EXPECT_LT(Peak(delta[0]), 1e-12) << "slope " << slope << " at " << hz << " Hz";
      EXPECT_LT(Peak(delta[1]), 1e-12) << "slope " << slope << " at " << hz << " Hz";
    }
  }
}

// The linear-phase split sums to the input delayed by exactly the reported latency.
TEST_F(ThreeBandChainTest, TransparentStagesGiveTheDelayedInputWithLinearPhaseSplit) {
  settings.mbLinearPhaseMode = 1;
  for (int k = 1; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].ceilingP_dBFS = 12.0;
  for (int slope : {0, 1}) {
    settings.mbFilterSlope = slope;
    Prepare();
    const int latency = engine.LatencySamples();
    ASSERT_GT(latency, 0);
    const int frames = latency + 40 * kBlock;
    const Signal in = ThreeBandTone(frames);
    const Signal out = Run(in);
    for (int side = 0; side < 2; ++side) {
      const auto& x = in[static_cast<std::size_t>(side)];
      const auto& y = out[static_cast<std::size_t>(side)];
      for (int i = 0; i < frames; ++i) {
        const double expected = i < latency ? 0.0 : x[static_cast<std::size_t>(i - latency)];
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], expected, 1e-9) << "slope " << slope << " sample " << i;
      }
    }
  }
}

// A change of the multiband output volume glides over one block, in dB, without a step.
TEST_F(ThreeBandChainTest, OutputVolumeChangeRampsOverOneBlock) {
  for (int k = 1; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].active = 0;
  Prepare();
  Signal dc;
  for (auto& c : dc) c.assign(48000, 0.5);
  const Signal settledOut = Run(dc); // the high bands' response to the step has died away
  const double y0 = settledOut[0].back();
  ASSERT_NEAR(y0, 0.5, 1e-6);

  settings.mbOutputVolume_dB = -12.0;
  Signal block;
  for (auto& c : block) c.assign(2 * kBlock, 0.5);
  const Signal out = Run(block);
  for (int i = 0; i < 2 * kBlock; ++i) {
    const double dB = -12.0 * std::min(1.0, (i + 1.0) / kBlock);
    ASSERT_NEAR(out[0][static_cast<std::size_t>(i)], y0 * dspmath::DbToAmp(dB), 1e-9) << i;
    ASSERT_NEAR(out[1][static_cast<std::size_t>(i)], y0 * dspmath::DbToAmp(dB), 1e-9) << i;
  }
}

struct CeilingCase {
  double ceiling_dB;
  double volume_dB;
  int linearPhase;
  int osIndex;
};

// The final clip in multiband mode holds the output at the multiband ceiling plus the
// multiband volume, whatever the bands do.
TEST_F(ThreeBandChainTest, MultibandCeilingBoundsTheOutput) {
  const CeilingCase cases[] = {
      {-6.0, 0.0, 0, 0}, {-3.0, -3.0, 0, 0}, {0.0, -6.0, 1, 0}, {-6.0, 0.0, 0, 1}, {-2.0, -1.0, 1, 1},
  };
  settings.finisherMode = 1;
  for (int k = 1; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].active = 0;
  for (const CeilingCase& c : cases) {
    settings.mbCeil_dBFS = c.ceiling_dB;
    settings.mbOutputVolume_dB = c.volume_dB;
    settings.mbLinearPhaseMode = c.linearPhase;
    Prepare(c.osIndex);
    const int frames = engine.LatencySamples() + 60 * kBlock;
    const Signal out = Run(ThreeBandTone(frames, 1.0));
    // Without oversampling a sample exactly on the ceiling is let through unclipped.
    const double bound = dspmath::DbToAmp(c.ceiling_dB + c.volume_dB + (c.osIndex == 0 ? 0.0004 : 0.0));
    for (int side = 0; side < 2; ++side) {
      const double peak = Peak(out[static_cast<std::size_t>(side)]);
      EXPECT_LE(peak, bound + 1e-12) << c.ceiling_dB << " " << c.volume_dB << " lp " << c.linearPhase << " os "
                                     << c.osIndex;
      EXPECT_GT(peak, 0.99 * bound) << "the tone is loud enough to reach the ceiling";
    }
  }
}

// Turning multiband on and off and changing the crossover type fade the old chain out and the
// new one in: no sample steps further than the tone's own slope plus a 5 ms fade allows. With
// oversampling the new chain also starts from cleared resamplers, so nothing of the old chain
// comes out after the switch.
TEST_F(ThreeBandChainTest, ChangesOfChainNeverStepOrPoisonTheOutput) {
  const double amplitude = 0.5;
  const double hz = 100.0;
  const double toneSlope = amplitude * 2 * kPi * hz / kRate;
  const double fadeSlope = 1.0 / (0.005 * kRate); // full scale over 5 ms
  const double allowed = toneSlope + fadeSlope;

  struct Step {
    int enable;
    int linearPhase;
    int slope;
  };
  const Step steps[] = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 1}, {0, 1, 1}, {1, 0, 0}, {1, 1, 0}};
  const int framesPerStep = 100 * kBlock; // longer than the linear-phase delay plus both fades
  const Signal tone = Sine(framesPerStep * (1 + static_cast<int>(std::size(steps))), hz, amplitude);
  for (const int osIndex : {0, 2}) {
    SCOPED_TRACE(1 << osIndex);
    settings.enableMultiBand = 0;
    settings.mbLinearPhaseMode = 0;
    settings.mbFilterSlope = 0;
    settings.clipStage[0].mode = kCurveHardClip;
    Prepare(osIndex);
    double previous = 0.0;
    std::size_t position = 0;
    // The first span starts the stream, which the resamplers may begin with a step.
    auto runSpan = [&](const char* what, bool checkSteps) {
      Signal span;
      for (int s = 0; s < 2; ++s) {
        span[static_cast<std::size_t>(s)].assign(tone[static_cast<std::size_t>(s)].begin() +
                                                     static_cast<std::ptrdiff_t>(position),
                                                 tone[static_cast<std::size_t>(s)].begin() +
                                                     static_cast<std::ptrdiff_t>(position + framesPerStep));
      }
      position += framesPerStep;
      const Signal out = Run(span);
      for (std::size_t i = 0; i < out[0].size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[0][i]) && std::isfinite(out[1][i])) << what << " " << i;
        if (checkSteps) {
          ASSERT_LE(std::fabs(out[0][i] - previous), allowed) << what << " sample " << i;
        }
        previous = out[0][i];
      }
      // After the change the new chain plays the tone again.
      EXPECT_GT(Peak(out[0], out[0].size() - 20 * kBlock), 0.9 * amplitude) << what;
    };
    runSpan("single band", false);
    for (const Step& step : steps) {
      settings.enableMultiBand = step.enable;
      settings.mbLinearPhaseMode = step.linearPhase;
      settings.mbFilterSlope = step.slope;
      // What the plug-in does on these parameter changes.
      engine.UpdateLatencyAndCrossover(settings);
      engine.RequestMeasurementReset();
      engine.RequestPeakDisplayReset();
      const std::string what = "enable " + std::to_string(step.enable) + " lp " + std::to_string(step.linearPhase) +
                               " slope " + std::to_string(step.slope);
      runSpan(what.c_str(), true);
    }
  }
}

} // namespace
