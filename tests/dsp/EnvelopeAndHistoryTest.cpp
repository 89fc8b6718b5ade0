/*
 * Unit tests for the peak envelope follower, the peak history accumulator and the defaults of the
 * display records. The envelope tests drive PeakEnvelope through Setup and then Process: instant
 * rise, release, hold, tiny values and non-finite input. They then check that the batched
 * ProcessRuns and ProcessRunsScalar entry points reach the same state, bit for bit. The history
 * tests check how Prepare turns a speed index and a sample rate into samples per point, and when
 * Add reports a finished point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "DisplayRecords.h"
#include "DspMath.h"
#include "PeakEnvelope.h"
#include "PeakHistoryAccumulator.h"

using namespace ferrolith;

namespace {

// Attack 0 puts the first sample at exactly 1.0. The test expects 500 zero samples under the
// release coefficient for 0.5 s at 1000 Hz to fall to 0.1 (20 dB), while maxValue keeps the peak.
TEST(PeakEnvelope, InstantRiseThenTwentyDbInHalfASecond) {
  const double rate = 1000.0;
  PeakEnvelope e;
  e.Setup(0.0, dspmath::ReleaseCoefficient(0.5, rate), 0);
  e.Process(1.0);
  EXPECT_EQ(e.value, 1.0);
  for (int i = 0; i < 500; ++i) e.Process(0.0);
  EXPECT_NEAR(e.value, 0.1, 1e-9);
  EXPECT_EQ(e.maxValue, 1.0);
}

TEST(PeakEnvelope, HoldKeepsTheValueForItsSamples) {
  PeakEnvelope e;
  // Hold of 3 with release 0.5: three zero samples leave the value at 1.0, and the fourth applies
  // the release once, giving 1.0 * 0.5 = 0.5.
  e.Setup(0.0, 0.5, 3);
  e.Process(1.0);
  for (int i = 0; i < 3; ++i) {
    e.Process(0.0);
    EXPECT_EQ(e.value, 1.0) << i;
  }
  e.Process(0.0);
  EXPECT_EQ(e.value, 0.5);
}

TEST(PeakEnvelope, TinyValuesReadZeroAndBadInputIsIgnored) {
  PeakEnvelope e;
  // Release 1e-9 takes 1e-3 to 1e-12 in one step, and the envelope must read that as exactly 0.
  // NaN and infinity afterwards must leave value and maxValue finite.
  e.Setup(0.0, 1e-9, 0);
  e.Process(1e-3);
  e.Process(0.0);
  EXPECT_EQ(e.value, 0.0);
  e.Process(std::nan(""));
  e.Process(INFINITY);
  EXPECT_TRUE(std::isfinite(e.value));
  EXPECT_TRUE(std::isfinite(e.maxValue));
}

// The runs (vector lanes where the processor has them, and the scalar steps) give exactly the
// values of Process, sample by sample, for envelopes of different settings and states.
TEST(PeakEnvelope, RunsMatchProcessExactly) {
  constexpr std::size_t kEnvelopes = 5;
  constexpr int32_t kCount = 200;
  const double attack[kEnvelopes] = {0.0, 0.9, 0.5, 0.0, 0.99};
  const double release[kEnvelopes] = {0.999, 0.9, 0.5, 1e-9, 0.995};
  const int32_t hold[kEnvelopes] = {0, 7, 0, 3, 40};
  std::array<std::array<double, kCount>, kEnvelopes> values{};
  uint32_t seed = 7u;
  for (std::size_t e = 0; e < kEnvelopes; ++e) {
    for (int32_t i = 0; i < kCount; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits of the seed divided by 2^24 give a uniform value in [0, 1).
      double v = static_cast<double>(seed >> 8) / 16777216.0;
      if (i % 50 > 30) v *= 1e-9; // long falls, down to the floor
      // Each envelope gets its NaN at a different index (17 to 21), while all of them share the
      // infinity at 90.
      if (i == 17 + static_cast<int32_t>(e)) v = std::nan("");
      if (i == 90) v = INFINITY;
      values[e][static_cast<std::size_t>(i)] = v;
    }
  }
  auto fresh = [&](std::array<PeakEnvelope, kEnvelopes>& envelopes) {
    for (std::size_t e = 0; e < kEnvelopes; ++e) envelopes[e].Setup(attack[e], release[e], hold[e]);
  };
  // Four sets with the same settings: expected steps by Process, lanes and scalar run all five
  // envelopes, and four runs only the first four through ProcessRuns<4>.
  std::array<PeakEnvelope, kEnvelopes> expected, lanes, scalar, four;
  for (auto* set : {&expected, &lanes, &scalar, &four}) fresh(*set);
  auto pointers = [](std::array<PeakEnvelope, kEnvelopes>& envelopes) {
    std::array<PeakEnvelope*, kEnvelopes> p{};
    for (std::size_t e = 0; e < kEnvelopes; ++e) p[e] = &envelopes[e];
    return p;
  };
  const auto lanePointers = pointers(lanes);
  const auto scalarPointers = pointers(scalar);
  const std::array<PeakEnvelope*, 4> fourPointers{&four[0], &four[1], &four[2], &four[3]};
  // Runs of uneven lengths, so that states carry over between them.
  for (int32_t start = 0; start < kCount;) {
    // Run lengths grow as 1 + start % 37 and are cut at the end. Starts 0, 1, 3, 7 give runs of 1,
    // 2, 4, 8.
    const int32_t n = std::min<int32_t>(kCount - start, 1 + start % 37);
    std::array<const double*, kEnvelopes> v{};
    for (std::size_t e = 0; e < kEnvelopes; ++e) v[e] = values[e].data() + start;
    PeakEnvelope::ProcessRuns<kEnvelopes>(lanePointers, v, n);
    PeakEnvelope::ProcessRunsScalar<kEnvelopes>(scalarPointers, v, n);
    PeakEnvelope::ProcessRuns<4>(fourPointers, {v[0], v[1], v[2], v[3]}, n);
    for (int32_t i = 0; i < n; ++i) {
      for (std::size_t e = 0; e < kEnvelopes; ++e) expected[e].Process(v[e][i]);
    }
    start += n;
    for (std::size_t e = 0; e < kEnvelopes; ++e) {
      for (const auto* set : {&lanes, &scalar, &four}) {
        // The four-envelope set has no fifth envelope, so there is nothing to compare for envelope
        // 4.
        if (set == &four && e == 4) continue;
        const PeakEnvelope& got = (*set)[e];
        // Exact equality: the runs must round the same way as Process, not merely come close.
        ASSERT_EQ(got.value, expected[e].value) << "envelope " << e << " at " << start;
        ASSERT_EQ(got.maxValue, expected[e].maxValue) << e;
        ASSERT_EQ(got.holdCount, expected[e].holdCount) << e;
        ASSERT_EQ(got.state, expected[e].state) << e;
      }
    }
  }
}

TEST(PeakHistory, PointLengthsBySpeedIndex) {
  PeakHistoryAccumulator a;
  // Index 2 at 192000 Hz gives 1920 samples, that is 10 ms per point.
  a.Prepare(2, 6, 48000.0 * 4);
  EXPECT_EQ(a.pointLength, 1920);
  // Indices outside 0..5 with a count of 6 (6, 7 and -1) are expected to read 10 ms, the same as
  // index 2.
  for (int index : {6, 7, -1}) {
    a.Prepare(index, 6, 48000.0);
    EXPECT_EQ(a.msPerPoint, 10.0) << index;
  }
  a.Prepare(0, 6, 48000.0);
  // Index 0 is 2 ms (96 samples at 48000 Hz), and index 5 is 100 ms (4800 samples).
  EXPECT_EQ(a.pointLength, 96);
  a.Prepare(5, 6, 48000.0);
  EXPECT_EQ(a.pointLength, 4800);
}

TEST(PeakHistory, FirstPointIsOneSampleShortAndCompletingSampleStartsTheNext) {
  PeakHistoryAccumulator a;
  a.Prepare(0, 6, 2000.0); // 4 samples per point
  EXPECT_FALSE(a.Add(0.1, 0.2));
  EXPECT_FALSE(a.Add(0.5, 0.1));
  EXPECT_FALSE(a.Add(0.2, 0.3));
  // The fourth Add returns true. previousMax holds the maxima of the first three samples only
  // (left max of 0.1, 0.5, 0.2 is 0.5; right max of 0.2, 0.1, 0.3 is 0.3), and 0.9 opens the next
  // point.
  EXPECT_TRUE(a.Add(0.9, 0.9));
  EXPECT_EQ(a.previousMax[0], 0.5);
  EXPECT_EQ(a.previousMax[1], 0.3);
  EXPECT_EQ(a.currentMax[0], 0.9);
}

TEST(Records, DefaultsAsTheDisplaysExpect) {
  SpectrumFrame frame;
  // Sentinel values that the displays are expected to find in records not yet filled.
  EXPECT_EQ(frame.controlTag, -1);
  EXPECT_EQ(frame.channelCount, 2);
  EXPECT_EQ(frame.sampleRate, -1.0f);
  PeakHistoryRecord record;
  EXPECT_EQ(record.channelCount, 5);
  EXPECT_EQ(record.reserved, -1);
}

} // namespace
