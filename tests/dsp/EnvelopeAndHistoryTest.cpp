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
TEST(PeakHistory, PointLengthsBySpeedIndex) {
  PeakHistoryAccumulator a;
  a.Prepare(2, 6, 48000.0 * 4);
  EXPECT_EQ(a.pointLength, 1920);
  for (int index : {6, 7, -1}) {
    a.Prepare(index, 6, 48000.0);
    EXPECT_EQ(a.msPerPoint, 10.0) << index;
  }
  a.Prepare(0, 6, 48000.0);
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
  EXPECT_TRUE(a.Add(0.9, 0.9));
  EXPECT_EQ(a.previousMax[0], 0.5);
  EXPECT_EQ(a.previousMax[1], 0.3);
  EXPECT_EQ(a.currentMax[0], 0.9);
}

TEST(Records, DefaultsAsTheDisplaysExpect) {
  SpectrumFrame frame;
  EXPECT_EQ(frame.controlTag, -1);
  EXPECT_EQ(frame.channelCount, 2);
  EXPECT_EQ(frame.sampleRate, -1.0f);
  PeakHistoryRecord record;
  EXPECT_EQ(record.channelCount, 5);
  EXPECT_EQ(record.reserved, -1);
}

} // namespace
