#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "DspMath.h"
#include "EngineTestSupport.h"

using namespace ferrolith;

namespace {

constexpr int kBlock = 64;

class EngineTest : public ::testing::Test {
protected:
  void Prepare(int osIndex = 0, int inputs = 2, int outputs = 2) { Prepare(engine, osIndex, inputs, outputs); }
  void Prepare(ProcessingEngine& e, int osIndex = 0, int inputs = 2, int outputs = 2) {
    e.SeedDriftGenerator(1);
    e.SetRecordSink(&sink);
    EngineSetup setup;
    setup.sampleRate = 48000.0;
    setup.maxBlockSize = kBlock;
    setup.numInputChannels = inputs;
    setup.numOutputChannels = outputs;
    setup.osIndex = osIndex;
    e.Prepare(setup, settings);
  }
  // Runs one block of a constant pair and returns the output.
  StereoBuffers Run(double l, double r, int frames = kBlock) {
    StereoBuffers in(frames);
    for (int i = 0; i < frames; ++i) {
      in.data[0][static_cast<std::size_t>(i)] = l;
      in.data[1][static_cast<std::size_t>(i)] = r;
    }
    StereoBuffers out(frames);
    engine.Process(in.In(), out.Out(), 2, 2, frames, settings, context);
    return out;
  }

  GlobalSettings settings;
  BlockContext context;
  KeepingSink sink;
  ProcessingEngine engine;
};

TEST_F(EngineTest, DefaultSettingsClipWithStageZero) {
  settings.clipStage[0].mode = kCurveHardClip;
  Prepare();
  const auto out = Run(1.5, -0.25);
  EXPECT_EQ(engine.LatencySamples(), 0);
  EXPECT_DOUBLE_EQ(out.data[0].back(), 1.0);
  EXPECT_DOUBLE_EQ(out.data[1].back(), -0.25);
}

// Each block runs with denormals flushed, and the caller gets its floating-point mode back.
TEST_F(EngineTest, BlocksFlushDenormalsAndRestoreTheCallersMode) {
  settings.clipStage[0].tonePowerP = 0; // an unshaped stage multiplies and mixes only
  settings.clipStage[0].tonePowerN = 0;
  Prepare();
  const unsigned saved = _mm_getcsr();
  const unsigned callers = (saved & ~0x8040u) | 0x2000u; // denormals kept, rounding down
  _mm_setcsr(callers);
  const auto out = Run(1e-310, -3e-310);
  const unsigned after = _mm_getcsr();
  _mm_setcsr(saved);
  EXPECT_EQ(after, callers);
  for (const auto& channel : out.data) {
    for (double v : channel) ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
  }
}

// The DC filter switched off and on again starts from silence: what it held from the loud
// stretch before does not come back as a step of that size.
TEST_F(EngineTest, DcFilterSwitchedOnAgainStartsFromSilence) {
  settings.dcBlockMode = 1;
  Prepare();
  for (int b = 0; b < 200; ++b) Run(0.8, 0.8); // settled: the filter holds the offset
  settings.dcBlockMode = 0;
  Run(0.0, 0.0);
  settings.dcBlockMode = 1;
  const auto out = Run(0.0, 0.0);
  for (const auto& channel : out.data) {
    for (double v : channel) EXPECT_EQ(v, 0.0);
  }
}

TEST_F(EngineTest, NonFiniteInputNeverPoisonsTheOutput) {
  settings.dcBlockMode = 1;
  settings.finisherMode = 1;
  settings.clipStage[0].satPower = 1;
  settings.clipStage[0].satDrive_pct = 70.0;
  settings.clipStage[0].satFeedback_pct = 100.0;
  settings.clipStage[0].satType = kTapeDirty;
  Prepare();
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double b : bad) {
    const auto out = Run(b, b);
    for (const auto& channel : out.data) {
      for (double y : channel) ASSERT_TRUE(std::isfinite(y));
    }
  }
  // A quiet signal afterwards comes out quiet: nothing stuck at full scale.
  StereoBuffers last(kBlock);
  for (int k = 0; k < 200; ++k) last = Run(0.001, 0.001);
  EXPECT_LT(std::fabs(last.data[0].back()), 0.05);
  EXPECT_TRUE(std::isfinite(engine.Readouts().clipScore[0][0].momentary.load()));
}

// The engine reads the host's input where it lies unless an output shares it or a sample is not
// finite, and copies it otherwise: either way the sound and the input's meters are the same, here
// with the dry signal heard beside the clipped one, then bypassed to it, and a block each with a
// NaN and an infinity.
TEST_F(EngineTest, InputReadWhereItLiesSoundsAsItsCopies) {
  settings.clipStage[0].inputVolume_dB = 6.0;
  settings.clipStage[0].mix_pct = 60.0;
  Prepare();
  ProcessingEngine shared;
  Prepare(shared);
  for (int block = 0; block < 24; ++block) {
    settings.bypassMode = block < 16 ? 0 : 1;
    StereoBuffers in(kBlock);
    for (int i = 0; i < kBlock; ++i) {
      const double t = static_cast<double>(block * kBlock + i);
      in.data[0][static_cast<std::size_t>(i)] = 0.9 * std::sin(0.05 * t);
      in.data[1][static_cast<std::size_t>(i)] = 0.7 * std::sin(0.031 * t + 1.0);
    }
    if (block == 5) in.data[0][10] = std::numeric_limits<double>::quiet_NaN();
    if (block == 9) in.data[1][0] = std::numeric_limits<double>::infinity();
    StereoBuffers apart(kBlock);
    engine.Process(in.In(), apart.Out(), 2, 2, kBlock, settings, context);
    StereoBuffers inOut = in; // one buffer per channel, passed as input and output
    inOut.pointers = {inOut.data[0].data(), inOut.data[1].data()};
    shared.Process(inOut.In(), inOut.Out(), 2, 2, kBlock, settings, context);
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(apart.data[c][i], inOut.data[c][i]) << "block " << block << " channel " << c << " sample " << i;
  }
  EXPECT_EQ(engine.Readouts().peakMaxIn.load(), shared.Readouts().peakMaxIn.load());
  EXPECT_EQ(engine.Readouts().input[0].maximum.load(), shared.Readouts().input[0].maximum.load());
}

TEST_F(EngineTest, BypassCrossfadesOverOneBlockToScaledDry) {
  settings.clipStage[0].mode = kCurveHardClip;
  settings.clipStage[0].outputVolume_dB = -6.0;
  Prepare();
  Run(2.0, 2.0);
  settings.bypassMode = 1;
  const auto fade = Run(2.0, 2.0);
  const double a = dspmath::DbToAmp(-6.0);
  const double wet = a; // clipped at 1, then -6 dB
  for (int i = 0; i < kBlock; ++i) {
    const double b = 1.0 - (i + 1.0) / kBlock;
    EXPECT_NEAR(fade.data[0][static_cast<std::size_t>(i)], 2.0 * a * (1.0 - b) + wet * b, 1e-12);
  }
  EXPECT_NEAR(Run(2.0, 2.0).data[1].back(), 2.0 * a, 1e-12);
}

TEST_F(EngineTest, BypassRampSpansTheBlockAtEveryFactor) {
  RepeatingOversampler oversampler(0);
  engine.SetOversampler(&oversampler);
  settings.clipStage[0].mode = kCurveHardClip;
  for (int osIndex : {1, 2, 8}) {
    Prepare(osIndex);
    settings.bypassMode = 0;
    Run(2.0, 2.0);
    settings.bypassMode = 1;
    const auto fade = Run(2.0, 2.0);
    EXPECT_NEAR(fade.data[0][kBlock / 2 - 1], 1.5, 1e-12) << osIndex; // halfway: (1 + 2) / 2
    EXPECT_NEAR(fade.data[0].back(), 2.0, 1e-12) << osIndex;
  }
}

TEST_F(EngineTest, DryPathIsDelayedByTheReportedLatency) {
  RepeatingOversampler oversampler(5);
  engine.SetOversampler(&oversampler);
  settings.bypassMode = 1;
  Prepare(2); // 4x
  EXPECT_EQ(engine.LatencySamples(), 5);
  EXPECT_EQ(engine.DryDelay(0).Length(), 5);
  StereoBuffers in(kBlock);
  in.data[0][0] = 1.0;
  StereoBuffers out(kBlock);
  engine.Process(in.In(), out.Out(), 2, 2, kBlock, settings, context);
  for (int i = 0; i < kBlock; ++i) EXPECT_EQ(out.data[0][static_cast<std::size_t>(i)], i == 5 ? 1.0 : 0.0);
}

// The fake's number at two factors; preparing the high factors costs hundreds of megabytes, and
// the factors they select are checked where factors switch (FactorSwitchTest).
TEST_F(EngineTest, LatencyIsTheRoundTripOfTheFactorInUse) {
  RepeatingOversampler oversampler(100);
  engine.SetOversampler(&oversampler);
  for (int osIndex : {0, 1, 2}) {
    Prepare(osIndex);
    EXPECT_EQ(engine.LatencySamples(), osIndex == 0 ? 0 : 100) << osIndex;
    EXPECT_EQ(engine.OversamplingFactor(), 1 << osIndex);
  }
}

// With the engine's own oversampler the reported latency is the delay an impulse measures, and
// the bypassed dry path lines up with the processed one.
TEST_F(EngineTest, ReportedLatencyEqualsTheMeasuredImpulseDelay) {
  settings.clipStage[0].mode = kCurveHardClip;
  settings.clipStage[0].ceilingP_dBFS = 6.0;
  for (int osIndex : {1, 2, 3, 4}) {
    for (int bypass : {0, 1}) {
      settings.bypassMode = bypass;
      Prepare(osIndex);
      const int latency = engine.LatencySamples();
      ASSERT_GT(latency, 0);
      const int total = ((latency + 4096) / kBlock + 1) * kBlock;
      std::vector<double> response;
      for (int start = 0; start < total; start += kBlock) {
        StereoBuffers in(kBlock);
        if (start == 2048) in.data[0][0] = in.data[1][0] = 0.5; // after the resamplers filled
        StereoBuffers out(kBlock);
        engine.Process(in.In(), out.Out(), 2, 2, kBlock, settings, context);
        response.insert(response.end(), out.data[0].begin(), out.data[0].end());
      }
      std::size_t peak = 0;
      for (std::size_t i = 0; i < response.size(); ++i) {
        if (std::fabs(response[i]) > std::fabs(response[peak])) peak = i;
      }
      EXPECT_EQ(static_cast<int>(peak) - 2048, latency) << osIndex << " bypass " << bypass;
    }
  }
}

TEST_F(EngineTest, DeltaListeningPlaysWhatTheStageRemoved) {
  settings.clipStage[0].mode = kCurveHardClip;
  Prepare();
  Run(1.2, 0.5);
  settings.deltaMode = 1;
  Run(1.2, 0.5);
  const auto out = Run(1.2, 0.5);
  EXPECT_NEAR(out.data[0].back(), 0.2, 1e-12);
  EXPECT_NEAR(out.data[1].back(), 0.0, 1e-12);
}

TEST_F(EngineTest, MonitorInMidModePlaysTheProcessedMidOnBoth) {
  settings.clipStage[0].mode = kCurveHardClip;
  settings.clipStage[0].processingMode = kModeMid;
  settings.monitorMode = 1;
  Prepare();
  const auto out = Run(1.0, 0.2);
  EXPECT_NEAR(out.data[0].back(), 0.6, 1e-12);
  EXPECT_NEAR(out.data[1].back(), 0.6, 1e-12);
}

TEST_F(EngineTest, MonoInMonoOutWritesOnlyChannelZero) {
  settings.clipStage[0].mode = kCurveHardClip;
  Prepare(0, 1, 1);
  StereoBuffers in(kBlock, 1);
  for (double& x : in.data[0]) x = 3.0;
  StereoBuffers out(kBlock, 1);
  engine.Process(in.In(), out.Out(), 1, 1, kBlock, settings, context);
  EXPECT_DOUBLE_EQ(out.data[0].back(), 1.0);
}

TEST_F(EngineTest, UnusableSampleRateFallsBackToAConsistentState) {
  for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
    EngineSetup setup;
    setup.sampleRate = rate;
    setup.maxBlockSize = kBlock;
    engine.Prepare(setup, settings);
    const auto out = Run(0.5, 0.5);
    EXPECT_TRUE(std::isfinite(out.data[0].back())) << rate;
  }
}

TEST_F(EngineTest, UnpreparedEngineTouchesNothing) {
  StereoBuffers in(kBlock);
  StereoBuffers out(kBlock);
  out.data[0][0] = 7.0;
  engine.Process(in.In(), out.Out(), 2, 2, kBlock, settings, context);
  EXPECT_EQ(out.data[0][0], 7.0);
}

TEST_F(EngineTest, ReadoutsFollowTheMeteredStage) {
  settings.clipStage[0].inputVolume_dB = 6.0;
  settings.clipStage[0].mode = kCurveHardClip;
  Prepare();
  Run(0.25, -0.75);
  const EngineReadouts& r = engine.Readouts();
  EXPECT_NEAR(r.input[0].level.load(), 0.25 * dspmath::DbToAmp(6.0), 1e-12);
  EXPECT_NEAR(r.input[1].maximum.load(), 0.75 * dspmath::DbToAmp(6.0), 1e-12);
  EXPECT_NEAR(r.clipLevel.load(), 0.75 * dspmath::DbToAmp(6.0), 1e-12);
  EXPECT_NEAR(r.output[1].level.load(), 1.0, 1e-12);
  EXPECT_NEAR(r.peakMaxIn.load(), 0.75, 1e-12);
  EXPECT_NEAR(r.clipScore[0][1].momentary.load(), kBlock / 19200.0, 1e-12);
  EXPECT_EQ(r.clipScore[0][0].momentary.load(), 0.0);
  EXPECT_EQ(r.peakHistoryMsPerPoint.load(), 10.0);
}

TEST_F(EngineTest, NoChannelsLeavesOutputUntouched) {
  Prepare();
  StereoBuffers in(kBlock);
  StereoBuffers out(kBlock);
  for (auto& channel : out.data) std::fill(channel.begin(), channel.end(), 7.0);
  engine.Process(in.In(), out.Out(), 0, 2, kBlock, settings, context);
  engine.Process(in.In(), out.Out(), 2, 0, kBlock, settings, context);
  EXPECT_EQ(out.data[0][0], 7.0);
  EXPECT_EQ(out.data[1].back(), 7.0);
}

TEST_F(EngineTest, ChannelsBeyondThePreparedOnesAreIgnored) {
  Prepare(0, 1, 1);
  StereoBuffers in(kBlock, 4);
  StereoBuffers out(kBlock, 4);
  for (auto& channel : out.data) std::fill(channel.begin(), channel.end(), 7.0);
  engine.Process(in.In(), out.Out(), 4, 4, kBlock, settings, context);
  EXPECT_EQ(out.data[0][0], 0.0);
  EXPECT_EQ(out.data[1][0], 7.0);
  EXPECT_EQ(out.data[3][0], 7.0);
}

TEST_F(EngineTest, LongBlocksAreProcessedInPieces) {
  settings.clipStage[0].mode = kCurveHardClip;
  Prepare();
  const auto out = Run(3.0, -3.0, kBlock * 3 + 5);
  EXPECT_DOUBLE_EQ(out.data[0].back(), 1.0);
  EXPECT_DOUBLE_EQ(out.data[1][kBlock * 2], -1.0);
}

TEST_F(EngineTest, DcFilterOnlyWhenSwitchedOn) {
  settings.clipStage[0].mode = kCurveHardClip;
  Prepare();
  StereoBuffers out(kBlock);
  for (int k = 0; k < 10; ++k) out = Run(0.3, 0.3);
  EXPECT_NEAR(out.data[0].back(), 0.3, 1e-12);
  settings.dcBlockMode = 1;
  for (int k = 0; k < 1000; ++k) out = Run(0.3, 0.3);
  EXPECT_NEAR(out.data[0].back(), 0.0, 1e-6);
}

TEST_F(EngineTest, FinalClipCeilingIncludesOutputVolumeAndHeadroomWithoutOversampling) {
  settings.finisherMode = 1;
  settings.clipStage[0].mode = kCurveHardClip;
  settings.clipStage[0].ceilingP_dBFS = 6.0;
  settings.clipStage[0].outputVolume_dB = -6.0;
  settings.clipStage[0].mix_pct = 0.0; // the dry signal reaches the final clip unclipped
  Prepare();
  EXPECT_NEAR(engine.FinalClip(0).PositiveCurve().ceiling, dspmath::DbToAmp(0.0004), 1e-12);
  const auto out = Run(0.99, 5.0);
  EXPECT_NEAR(out.data[0].back(), 0.99 * dspmath::DbToAmp(-6.0), 1e-12);
  EXPECT_NEAR(out.data[1].back(), dspmath::DbToAmp(0.0004), 1e-12);
}

TEST_F(EngineTest, FinalClipCeilingsByMode) {
  RepeatingOversampler oversampler(0);
  engine.SetOversampler(&oversampler);
  settings.clipStage[0].dualMode = 1;
  settings.clipStage[0].ceilingP_dBFS = -3.0;
  settings.clipStage[0].ceilingN_dBFS = -9.0;
  settings.mbCeil_dBFS = -4.0;
  settings.mbOutputVolume_dB = -2.0;
  Prepare(1); // oversampled: no headroom added
  EXPECT_NEAR(engine.FinalClip(0).PositiveCurve().ceiling, dspmath::DbToAmp(-3.0), 1e-12);
  EXPECT_NEAR(engine.FinalClip(0).NegativeCurve().ceiling, dspmath::DbToAmp(-9.0), 1e-12);
  EXPECT_TRUE(engine.FinalClip(0).IsDual());
  settings.clipStage[0].linkCeilPN = 1;
  engine.UpdateLatencyAndCrossover(settings);
  EXPECT_NEAR(engine.FinalClip(1).NegativeCurve().ceiling, dspmath::DbToAmp(-3.0), 1e-12);
  settings.enableMultiBand = 1; // multiband ceiling plus multiband volume, both halves
  engine.UpdateLatencyAndCrossover(settings);
  EXPECT_NEAR(engine.FinalClip(0).PositiveCurve().ceiling, dspmath::DbToAmp(-6.0), 1e-12);
  EXPECT_NEAR(engine.FinalClip(0).NegativeCurve().ceiling, dspmath::DbToAmp(-6.0), 1e-12);
  EXPECT_NEAR(engine.DeltaClip(0).PositiveCurve().ceiling, dspmath::DbToAmp(3.0), 1e-12);
}

TEST_F(EngineTest, SpectrumFramesEvery4096SamplesWhileAnimationsAreOnAndTheDisplaysShown) {
  Prepare();
  for (int k = 0; k < 4096 / kBlock; ++k) Run(0.1, 0.3);
  EXPECT_TRUE(sink.spectrum.empty());
  Run(0.1, 0.3);
  ASSERT_EQ(sink.spectrum.size(), 1u);
  const SpectrumFrame& frame = sink.spectrum[0];
  EXPECT_EQ(frame.controlTag, 26);
  EXPECT_EQ(frame.countA, 4096);
  EXPECT_EQ(frame.sampleRate, 48000.0f);
  EXPECT_FLOAT_EQ(frame.signalA[100], 0.2f);
  settings.disableDisplayAnimations = 1;
  for (int k = 0; k < 200; ++k) Run(0.1, 0.3);
  EXPECT_EQ(sink.spectrum.size(), 1u);
  settings.disableDisplayAnimations = 0;
  context.displaysShown = false;
  for (int k = 0; k < 200; ++k) Run(0.1, 0.3);
  EXPECT_EQ(sink.spectrum.size(), 1u);
  // Shown again, a frame starts afresh: the one that stopped half full was filled before.
  context.displaysShown = true;
  for (int k = 0; k < 4096 / kBlock + 1; ++k) Run(0.5, 0.7);
  ASSERT_EQ(sink.spectrum.size(), 2u);
  for (float dry : sink.spectrum[1].signalA) ASSERT_FLOAT_EQ(dry, 0.6f);
}

TEST_F(EngineTest, PeakHistoryRecordsArriveOnePointLateWithTheResetFlag) {
  RepeatingOversampler oversampler(0);
  engine.SetOversampler(&oversampler);
  settings.peakDisplaySpeed = 0; // 2 ms
  settings.clipStage[0].inputVolume_dB = 6.0;
  settings.clipStage[0].mode = kCurveHardClip;
  Prepare(2);
  const int pointLength = engine.PeakHistory().pointLength;
  EXPECT_EQ(pointLength, 384);
  engine.RequestPeakDisplayReset(); // cleared unsent: no record pending yet
  Run(0.75, 0.1, 96);               // 384 oversampled samples: the first point completes at the last one
  EXPECT_TRUE(sink.peaks.empty());
  engine.RequestPeakDisplayReset();
  Run(0.75, 0.1, 96);
  ASSERT_EQ(sink.peaks.size(), 1u);
  const PeakHistoryRecord& r = sink.peaks[0];
  EXPECT_EQ(r.controlTag, 25);
  EXPECT_EQ(r.sampleRate, 192000.0f);
  EXPECT_EQ(r.reset, 1);
  EXPECT_NEAR(r.value[1], 0.75 * dspmath::DbToAmp(6.0), 1e-6); // after the input gain
  EXPECT_NEAR(r.value[0], 1.0, 1e-6);                          // after the clip and mix
  settings.peakDisplayPause = 1;
  for (int k = 0; k < 10; ++k) Run(0.75, 0.1, 96);
  EXPECT_EQ(sink.peaks.size(), 1u);
  settings.peakDisplayPause = 0;
  context.displaysShown = false;
  for (int k = 0; k < 10; ++k) Run(0.75, 0.1, 96);
  EXPECT_EQ(sink.peaks.size(), 1u);
}

// A varying signal in blocks that do not line up with the points: every record holds the
// maxima of its point's samples, as the accumulator fed one sample at a time gives them.
TEST_F(EngineTest, PeakHistoryPointsHoldTheirSamplesMaxima) {
  settings.peakDisplaySpeed = 0; // 2 ms, 96 samples at 48 kHz
  settings.clipStage[0].mode = kCurveHardClip;
  settings.clipStage[0].ceilingP_dBFS = 0.0;
  Prepare();
  PeakHistoryAccumulator expected = engine.PeakHistory();
  std::vector<double> points;
  constexpr int kFrames = 100; // not a multiple of the point length or of the engine's runs
  for (int b = 0; b < 40; ++b) {
    StereoBuffers in(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      const int n = b * kFrames + i;
      const double l = 0.6 * std::sin(0.013 * n) * std::sin(0.0007 * n);
      const double r = -0.5 * std::cos(0.021 * n);
      in.data[0][static_cast<std::size_t>(i)] = l;
      in.data[1][static_cast<std::size_t>(i)] = r;
      const double level = std::max(std::fabs(l), std::fabs(r));
      if (expected.Add(level, level)) points.push_back(expected.previousMax[0]);
    }
    StereoBuffers out(kFrames);
    engine.Process(in.In(), out.Out(), 2, 2, kFrames, settings, context);
  }
  ASSERT_GT(sink.peaks.size(), 30u);
  for (std::size_t j = 0; j < sink.peaks.size(); ++j) {
    EXPECT_EQ(sink.peaks[j].value[1], static_cast<float>(points[j])) << j; // after the input gain
    EXPECT_NEAR(sink.peaks[j].value[0], points[j], 1e-6) << j;             // after the clip and mix
  }
}

TEST_F(EngineTest, TransportStartResetsMeasurements) {
  settings.dawSyncMode = 1;
  context.hasTransportTempo = true;
  context.transportRunning = false;
  Prepare();
  Run(0.9, 0.9);
  EXPECT_GT(engine.Readouts().peakMaxIn.load(), 0.8);
  context.transportRunning = true;
  Run(0.1, 0.1);
  EXPECT_NEAR(engine.Readouts().peakMaxIn.load(), 0.1, 1e-12);
  EXPECT_NEAR(engine.Readouts().output[0].maximum.load(), 0.1, 0.01);
}

TEST_F(EngineTest, StoppedTransportHaltsOnlyTheIntegratedScores) {
  settings.dawSyncMode = 1;
  context.hasTransportTempo = true;
  context.transportRunning = false;
  settings.clipStage[0].inputVolume_dB = 12.0;
  Prepare();
  for (int k = 0; k < 200; ++k) Run(0.9, 0.9);
  const auto& score = engine.Readouts().clipScore[0][0];
  EXPECT_GT(score.momentary.load(), 0.5);
  EXPECT_EQ(score.integrated.load(), 0.0);
  context.transportRunning = true;
  for (int k = 0; k < 200; ++k) Run(0.9, 0.9);
  EXPECT_GT(score.integrated.load(), 0.0); // the start cleared the window; it refills
}

// The score meters' histories are made resident ahead of their writing by the engine's history
// worker: once the writing has moved on, the block asks for the room ahead, and once the worker
// has served that request every meter's room is resident (the meters that never moved keep the
// room set-up populated).
TEST_F(EngineTest, HistoryWorkerMakesTheScoreHistoriesRoomAheadResident) {
  settings.dawSyncMode = 0;
  settings.clipStage[0].inputVolume_dB = 12.0;
  // A low rate, as a hop is 0.1 s at any: fewer samples to the first move.
  EngineSetup setup;
  setup.sampleRate = 8000.0;
  setup.maxBlockSize = kBlock;
  engine.Prepare(setup, settings);
  const MeterRooms first = engine.HistoryRoomAhead();
  const HistoryRoomWorker& worker = engine.HistoryRoomPreparer();
  const uint32_t served = worker.DesignsFinished();
  // A hop every 0.1 s: the room moves on after 25.6 s of clipping at most.
  for (int block = 0; engine.HistoryRoomAhead() == first; ++block) {
    ASSERT_LT(block, 400);
    Run(0.9, -0.9, 800);
  }
  for (int waits = 0; worker.DesignsFinished() == served && waits < 100; ++waits)
    worker.AwaitEvent(worker.Events(), std::chrono::milliseconds(100));
  ASSERT_GT(worker.DesignsFinished(), served) << "the history worker was not asked, or never answered";
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (const WorkRoom& room : engine.HistoryRoomAhead()) {
    ASSERT_GT(room.bytes, 0u);
    const auto begin = reinterpret_cast<std::uintptr_t>(room.data) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(room.data) + room.bytes;
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()), 0);
    EXPECT_TRUE(std::all_of(resident.begin(), resident.end(), [](unsigned char p) { return (p & 1) != 0; }));
  }
}

// Cleared resamplers deliver fewer samples than they are fed until their delay has filled: what
// they deliver ends the block, and only the samples before it are silence.
TEST_F(EngineTest, ResamplersStillFillingDelayTheirOutput) {
  class FillingOversampler : public RepeatingOversampler {
  public:
    FillingOversampler() : RepeatingOversampler(0) {}
    int32_t DownSample(int32_t c, int32_t count) override { return RepeatingOversampler::DownSample(c, count) - 1; }
  } oversampler;
  engine.SetOversampler(&oversampler);
  Prepare(1);
  const auto out = Run(0.5, 0.5);
  EXPECT_EQ(out.data[0].front(), 0.0);
  for (std::size_t i = 1; i < out.data[0].size(); ++i) EXPECT_NEAR(out.data[0][i], 0.5, 0.01) << "sample " << i;
}

TEST_F(EngineTest, ScoreMemoryStaysBoundedAt256x) {
  RepeatingOversampler oversampler(0);
  engine.SetOversampler(&oversampler);
  Prepare(0);
  const std::size_t atBase = engine.ScoreMeterMemoryBytes();
  Prepare(8);
  const std::size_t at256 = engine.ScoreMeterMemoryBytes();
  EXPECT_LT(at256, 16u * 1024u * 1024u);
  EXPECT_LT(at256, atBase * 2);
  RecordProperty("ScoreMeterBytesAt256x", static_cast<int>(at256));
}

// At high factors the block is walked in sub-blocks of up-sampling, chain and down-sampling:
// a block so walked must sound as the same samples in blocks short enough to need no walk.
// Preparation starts the engine afresh, so the renders share one engine: at these factors most
// of a fresh engine's cost is the memory it takes up front.
std::vector<std::vector<double>> RenderInBlocks(ProcessingEngine& engine, int osIndex, int block,
                                                const GlobalSettings& settings) {
  engine.SeedDriftGenerator(1);
  EngineSetup setup;
  setup.sampleRate = 48000.0;
  setup.maxBlockSize = 256;
  setup.osIndex = osIndex;
  engine.Prepare(setup, settings);
  BlockContext context;
  context.osIndex = osIndex;
  constexpr int kFrames = 3072;
  std::vector<std::vector<double>> rendered(2);
  for (int start = 0; start < kFrames; start += block) {
    StereoBuffers in(block);
    for (int i = 0; i < block; ++i) {
      const double t = start + i;
      in.data[0][static_cast<std::size_t>(i)] = 1.6 * std::sin(0.031 * t) + 0.3 * std::sin(0.9 * t);
      in.data[1][static_cast<std::size_t>(i)] = 1.2 * std::sin(0.017 * t + 0.5);
    }
    StereoBuffers out(block);
    engine.Process(in.In(), out.Out(), 2, 2, block, settings, context);
    for (int c = 0; c < 2; ++c)
      rendered[static_cast<std::size_t>(c)].insert(rendered[static_cast<std::size_t>(c)].end(),
                                                   out.data[static_cast<std::size_t>(c)].begin(),
                                                   out.data[static_cast<std::size_t>(c)].end());
  }
  return rendered;
}

TEST(EngineSubBlocks, OversampledBlocksSoundAsShortBlocks) {
  GlobalSettings singleBand;
  GlobalSettings multiBand;
  multiBand.enableMultiBand = 1;
  GlobalSettings saturated;
  saturated.clipStage[0].satPower = 1;
  saturated.clipStage[0].satDrive_pct = 60.0;
  saturated.clipStage[0].satType = kTubeWarm;
  // 64x walks 4096 / 64 = 64 frames at a time, 256x 16; blocks of 256 are walked, blocks of
  // 16 are not. The saturation's vector runs start elsewhere in the two renders: last bits only.
  ProcessingEngine engine;
  for (int osIndex : {6, 8}) {
    for (const GlobalSettings* settings : {&singleBand, &multiBand, &saturated}) {
      const auto walked = RenderInBlocks(engine, osIndex, 256, *settings);
      const auto whole = RenderInBlocks(engine, osIndex, 16, *settings);
      for (std::size_t c = 0; c < 2; ++c) {
        ASSERT_EQ(walked[c].size(), whole[c].size());
        double largest = 0.0;
        for (std::size_t i = 0; i < walked[c].size(); ++i) {
          ASSERT_NEAR(walked[c][i], whole[c][i], 1e-12)
              << "os index " << osIndex << ", channel " << c << ", sample " << i;
          largest = std::max(largest, std::fabs(whole[c][i]));
        }
        EXPECT_GT(largest, 0.1) << "os index " << osIndex;
      }
    }
  }
}

} // namespace
