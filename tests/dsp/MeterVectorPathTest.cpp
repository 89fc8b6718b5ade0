// Every vector path of the meters (portable, AVX2, AVX-512; those this processor runs) against
// the portable path and the one-value-at-a-time steps, bit for bit, through runs of uneven
// lengths so that states carry over between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "LoudnessMeter.h"
#include "OutputMeterPass.h"
#include "PeakEnvelope.h"
#include "VectorPath.h"

using namespace ferrolith;

namespace {

class MeterVectorPath : public testing::TestWithParam<VectorPath> {
protected:
  void SetUp() override {
    if (!RunsVectorPath(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
  }
};

std::string PathName(const testing::TestParamInfo<VectorPath>& info) {
  switch (info.param) {
    case VectorPath::kPortable: return "Portable";
    case VectorPath::kAvx2: return "Avx2";
    case VectorPath::kAvx512: return "Avx512";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Paths, MeterVectorPath, testing::ValuesIn(kAllVectorPaths), PathName);

// One to eight envelopes side by side: instant and smoothed rises, holds of several lengths,
// releases down to the floor, NaN and infinity among the values.
TEST_P(MeterVectorPath, PeakEnvelopesMatchOneValueAtATime) {
  constexpr std::size_t kEnvelopes = 8;
  constexpr int32_t kCount = 400;
  const double attack[kEnvelopes] = {0.0, 0.9, 0.5, 0.0, 0.99, 0.0, 0.3, 0.999};
  const double release[kEnvelopes] = {0.999, 0.9, 0.5, 1e-9, 0.995, 0.99, 0.0, 0.9999};
  const int32_t hold[kEnvelopes] = {0, 7, 0, 3, 40, 1000, 1, 12};
  std::array<std::vector<double>, kEnvelopes> values;
  uint32_t seed = 7u;
  for (std::size_t e = 0; e < kEnvelopes; ++e) {
    values[e].resize(kCount);
    for (int32_t i = 0; i < kCount; ++i) {
      seed = seed * 1664525u + 1013904223u;
      double v = static_cast<double>(seed >> 8) / 16777216.0;
      if (i % 50 > 30) v *= 1e-9; // long falls, down to the floor
      if (i == 17 + static_cast<int32_t>(e)) v = std::nan("");
      if (i == 90) v = INFINITY;
      if (i == 91 + static_cast<int32_t>(e)) v = -INFINITY;
      values[e][static_cast<std::size_t>(i)] = v;
    }
  }
  for (int32_t used = 1; used <= static_cast<int32_t>(kEnvelopes); ++used) {
    SCOPED_TRACE(testing::Message() << used << " envelopes");
    std::array<PeakEnvelope, kEnvelopes> expected, onPath, portable;
    std::array<PeakEnvelope*, kEnvelopes> onPathPointers{}, portablePointers{};
    for (std::size_t e = 0; e < kEnvelopes; ++e) {
      for (auto* set : {&expected, &onPath, &portable}) (*set)[e].Setup(attack[e], release[e], hold[e]);
      onPathPointers[e] = &onPath[e];
      portablePointers[e] = &portable[e];
    }
    for (int32_t start = 0; start < kCount;) {
      const int32_t n = std::min<int32_t>(kCount - start, 1 + start % 37);
      std::array<const double*, kEnvelopes> v{};
      for (std::size_t e = 0; e < kEnvelopes; ++e) v[e] = values[e].data() + start;
      ProcessPeakEnvelopeLanes(GetParam(), onPathPointers.data(), v.data(), used, n);
      ProcessPeakEnvelopeLanes(VectorPath::kPortable, portablePointers.data(), v.data(), used, n);
      for (std::size_t e = 0; e < static_cast<std::size_t>(used); ++e)
        for (int32_t i = 0; i < n; ++i) expected[e].Process(v[e][i]);
      start += n;
      // Envelopes past the used ones stay as set up.
      for (std::size_t e = 0; e < kEnvelopes; ++e) {
        for (const auto* set : {&onPath, &portable}) {
          const PeakEnvelope& got = (*set)[e];
          ASSERT_EQ(got.value, expected[e].value) << e << " at " << start;
          ASSERT_EQ(got.maxValue, expected[e].maxValue) << e;
          ASSERT_EQ(got.holdCount, expected[e].holdCount) << e;
          ASSERT_EQ(got.state, expected[e].state) << e;
        }
      }
    }
  }
}

void ExpectSameLoudness(const LoudnessMeter& got, const LoudnessMeter& expected) {
  const KWeightingSection* g[] = {&got.shelfLeft, &got.shelfRight, &got.highPassLeft, &got.highPassRight};
  const KWeightingSection* e[] = {&expected.shelfLeft, &expected.shelfRight, &expected.highPassLeft,
                                  &expected.highPassRight};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(g[s]->x1, e[s]->x1) << s;
    EXPECT_EQ(g[s]->x2, e[s]->x2) << s;
    EXPECT_EQ(g[s]->y1, e[s]->y1) << s;
    EXPECT_EQ(g[s]->y2, e[s]->y2) << s;
  }
  EXPECT_EQ(got.momentary.runningSum, expected.momentary.runningSum);
  EXPECT_EQ(got.momentary.mean, expected.momentary.mean);
  EXPECT_EQ(got.momentary.momentaryMaxPower, expected.momentary.momentaryMaxPower);
  EXPECT_EQ(got.momentary.position, expected.momentary.position);
  EXPECT_EQ(got.gate.integratedLoudness, expected.gate.integratedLoudness);
  EXPECT_EQ(got.integratedLoudness.load(), expected.integratedLoudness.load());
  EXPECT_EQ(got.momentaryMaxPower.load(), expected.momentaryMaxPower.load());
}

// The output stage's pass (level envelopes, peaks, both loudness meters) ends where each meter
// stepped alone, sample by sample, does; short windows, so the runs cross many hops and fills.
TEST_P(MeterVectorPath, OutputPassMatchesEachMeterAlone) {
  constexpr double kRate = 8000.0;
  constexpr int32_t kFrames = 9000;
  std::vector<double> signal[4];
  uint32_t seed = 3u;
  for (int c = 0; c < 4; ++c) {
    signal[c].resize(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
      const double swell = 0.5 + 0.5 * std::sin(0.002 * i + c);
      signal[c][static_cast<std::size_t>(i)] = (i / 3000 == 1 ? 1e-5 : 1.0) * swell * noise;
    }
  }
  LoudnessMeter in, out, inAlone, outAlone;
  for (LoudnessMeter* m : {&in, &out, &inAlone, &outAlone}) InitLoudnessMeter(*m, kRate);
  std::array<PeakEnvelope, 4> levels, levelsAlone;
  for (std::size_t e = 0; e < 4; ++e) {
    levels[e].Setup(e < 2 ? 0.0 : 0.7, 0.999, e % 2 == 0 ? 0 : 400);
    levelsAlone[e] = levels[e];
  }
  double peakIn = 0.0, peakOut = 0.0, peakInAlone = 0.0, peakOutAlone = 0.0;
  const OutputMeters meters{{&levels[0], &levels[1], &levels[2], &levels[3]}, &in, &out, &peakIn, &peakOut};
  for (int32_t start = 0; start < kFrames;) {
    const int32_t n = std::min<int32_t>(kFrames - start, 1 + start % 97);
    const auto at = static_cast<std::size_t>(start);
    MeterOutputPass(GetParam(), meters, &signal[0][at], &signal[1][at], &signal[2][at], &signal[3][at], n, true);
    for (int32_t i = 0; i < n; ++i) {
      const auto k = at + static_cast<std::size_t>(i);
      ProcessLoudnessMeter(inAlone, true, signal[0][k], signal[1][k]);
      ProcessLoudnessMeter(outAlone, true, signal[2][k], signal[3][k]);
      peakInAlone = std::max({peakInAlone, std::fabs(signal[0][k]), std::fabs(signal[1][k])});
      peakOutAlone = std::max({peakOutAlone, std::fabs(signal[2][k]), std::fabs(signal[3][k])});
      for (std::size_t e = 0; e < 4; ++e) levelsAlone[e].Process(std::fabs(signal[e < 2 ? 2 : 3][k]));
    }
    start += n;
    for (std::size_t e = 0; e < 4; ++e) {
      ASSERT_EQ(levels[e].value, levelsAlone[e].value) << e << " at " << start;
      ASSERT_EQ(levels[e].maxValue, levelsAlone[e].maxValue) << e;
      ASSERT_EQ(levels[e].holdCount, levelsAlone[e].holdCount) << e;
    }
    ASSERT_EQ(peakIn, peakInAlone) << start;
    ASSERT_EQ(peakOut, peakOutAlone) << start;
  }
  ExpectSameLoudness(in, inAlone);
  ExpectSameLoudness(out, outAlone);
  EXPECT_GT(in.gate.integratedLoudness, -70.0);
  for (LoudnessMeter* m : {&in, &out, &inAlone, &outAlone}) FreeLoudnessMeter(*m);
}

} // namespace
