/*
 * Checks several small DSP parts one at a time, each on a fresh object with no shared state. It
 * compares the fast Tanh with std::tanh, steps a ParamSmoother through its ramps, and checks
 * StereoChannelMap against a table of channel counts. It also covers DelayRing delays, resizing
 * and block runs, DCFilter offset removal with non-finite input, and when ChannelBufferSet
 * reallocates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ChannelBufferSet.h"
#include "DCFilter.h"
#include "DelayRing.h"
#include "DspMath.h"
#include "ParamSmoother.h"
#include "StereoChannelMap.h"

using namespace ferrolith;

namespace {

TEST(DspMathTanh, AgreesWithTheLibraryToTheLastBits) {
  double worst = 0.0;
  for (int i = -200000; i <= 200000; ++i) {
    // The (i % 7) term pushes each point off the 1e-6 grid; for example, i = 8 gives 8e-6 + 1e-9.
    const double x = i * 1e-6 + (i % 7) * 1e-9; // dense around the series' range, off-grid
    const double want = std::tanh(x);
    // At x = 0 the relative error would divide by zero, so the result must be exactly zero
    // instead.
    if (want == 0.0) {
      EXPECT_EQ(dspmath::Tanh(x), 0.0);
      continue;
    }
    worst = std::max(worst, std::fabs(dspmath::Tanh(x) - want) / std::fabs(want));
  }
  EXPECT_LT(worst, 4.5e-16); // two units in the last place
  // These points must match bit for bit, including tiny magnitudes and -20, where tanh has reached
  // -1.
  for (double x : {0.125, -0.125, 0.5, 3.0, -20.0, 1e-300, -1e-300}) EXPECT_EQ(dspmath::Tanh(x), std::tanh(x)) << x;
  EXPECT_TRUE(std::isnan(dspmath::Tanh(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(dspmath::Tanh(std::numeric_limits<double>::infinity()), 1.0);
}

TEST(ParamSmoother, RampsOverItsLengthThenHolds) {
  ParamSmoother s;
  s.SetTarget(0.0);
  // The length of 4 makes each Next move a quarter of the way from 0 to 1, giving 0.25, 0.5, 0.75
  // and 1.0, then it holds.
  s.Reset(0.0, 4);
  s.SetTarget(1.0);
  EXPECT_DOUBLE_EQ(s.Next(), 0.25);
  EXPECT_DOUBLE_EQ(s.Next(), 0.5);
  EXPECT_DOUBLE_EQ(s.Next(), 0.75);
  EXPECT_DOUBLE_EQ(s.Next(), 1.0);
  EXPECT_DOUBLE_EQ(s.Next(), 1.0);
}

TEST(ParamSmoother, UnfinishedRampJumpsAtTheNextUnchangedBlock) {
  ParamSmoother s;
  s.Reset(0.0, 10);
  s.SetTarget(1.0);
  s.Next();
  // After one of ten steps, repeating the same target makes the following Next return the target
  // exactly.
  s.SetTarget(1.0); // same target: ramp over
  EXPECT_FALSE(s.Changed());
  EXPECT_EQ(s.Next(), 1.0);
}

TEST(ParamSmoother, NanTargetAlwaysCountsAsChange) {
  ParamSmoother s;
  s.Reset(0.0, 2);
  // Even when the same NaN is set twice, the test expects each setting to report a change.
  s.SetTarget(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(s.Changed());
  s.SetTarget(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(s.Changed());
}

struct MapCase {
  int n, m;
  int leftSource, rightSource, rightDestination;
  bool writesRight;
};

TEST(StereoChannelMap, Table) {
  // For example, 1x2 reads channel 0 for both sides and writes right to 1, while 2x1 never writes
  // a right channel.
  const MapCase cases[] = {
      {2, 2, 0, 1, 1, true}, {1, 1, 0, 0, 0, false}, {1, 2, 0, 0, 1, true}, {4, 2, 0, 1, 1, true},
      {5, 2, 0, 0, 1, true}, {2, 1, 0, 0, 0, false}, {2, 3, 0, 0, 1, true},
  };
  for (const auto& c : cases) {
    const auto map = StereoChannelMap::For(c.n, c.m);
    EXPECT_EQ(map.leftSource, c.leftSource) << c.n << "x" << c.m;
    EXPECT_EQ(map.rightSource, c.rightSource) << c.n << "x" << c.m;
    EXPECT_EQ(map.leftDestination, 0);
    EXPECT_EQ(map.rightDestination, c.rightDestination) << c.n << "x" << c.m;
    EXPECT_EQ(map.writesRight, c.writesRight) << c.n << "x" << c.m;
  }
}

TEST(DelayRing, DelaysByItsLength) {
  DelayRing ring;
  ring.Allocate();
  ring.SetLength(3);
  // Length 3 gives three zeros from the empty ring, then each input three steps late.
  const double expected[] = {0, 0, 0, 1, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ring.Process(i + 1.0), expected[i]);
}

TEST(DelayRing, ShrinkingKeepsThePositionInsideTheRing) {
  DelayRing ring;
  ring.Allocate();
  // 3500 steps carry the position far past 10, so shrinking the ring must pull it back inside.
  for (int i = 0; i < 3500; ++i) ring.Process(1.0);
  ring.SetLength(10);
  EXPECT_LT(ring.Position(), 10);
  for (int i = 0; i < 100; ++i) ring.Process(2.0);
  EXPECT_EQ(ring.Process(3.0), 2.0);
  ring.SetLength(5000);
  EXPECT_EQ(ring.Length(), DelayRing::kCapacity);
  ring.SetLength(0);
  EXPECT_EQ(ring.Process(4.0), 4.0);
}

// Runs of any size, across wrap points and lengths (0 passes the input through), give what
// stepping each sample gives, with the ring left at the same position.
TEST(DelayRing, RunsMatchSampleSteps) {
  struct Case {
    int32_t length;
    int32_t run;
  };
  // The cases cover pass-through, a run equal to the length, and runs shorter or longer than the
  // length.
  for (const Case c : {Case{0, 7}, Case{1, 5}, Case{3, 64}, Case{64, 64}, Case{100, 37}, Case{517, 512}}) {
    DelayRing stepped;
    DelayRing run;
    for (DelayRing* r : {&stepped, &run}) {
      r->Allocate();
      r->SetLength(c.length);
    }
    std::vector<double> in(static_cast<std::size_t>(c.run));
    std::vector<double> out(in.size());
    double next = 1.0;
    // Forty blocks move the wrap point to varying offsets inside the runs, and next keeps every
    // sample distinct.
    for (int block = 0; block < 40; ++block) {
      for (double& x : in) x = next++;
      run.ProcessRun(in.data(), out.data(), c.run);
      for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], stepped.Process(in[i])) << c.length << " " << block;
      ASSERT_EQ(run.Position(), stepped.Position());
    }
  }
}

TEST(DCFilter, RemovesOffsetAndSurvivesNonFiniteSamples) {
  DCFilter f;
  double y = 0.0;
  for (int i = 0; i < 20000; ++i) y = f.Process(0.5);
  EXPECT_NEAR(y, 0.0, 1e-6);
  // The expected value is the scaled previous output minus the last 0.5, so the NaN input adds
  // nothing.
  EXPECT_EQ(f.Process(std::numeric_limits<double>::quiet_NaN()), f.coefficient * y - 0.5);
  // Extreme finite values must not leave state that makes later outputs infinite or NaN.
  f.Process(std::numeric_limits<double>::max());
  f.Process(-std::numeric_limits<double>::max());
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(f.Process(0.1)));
}

TEST(ChannelBufferSet, ResizesOnlyOnShapeChange) {
  ChannelBufferSet set;
  set.Resize(16, 2);
  double* first = set.Channel(0);
  // The same shape must keep the same storage, so the pointer is unchanged.
  set.Resize(16, 2);
  EXPECT_EQ(first, set.Channel(0));
  set.Resize(32, 3);
  EXPECT_EQ(set.NumChannels(), 3);
  EXPECT_EQ(set.Frames(), 32);
  // Negative sizes leave no channels.
  set.Resize(-1, -1);
  EXPECT_EQ(set.NumChannels(), 0);
}

} // namespace
