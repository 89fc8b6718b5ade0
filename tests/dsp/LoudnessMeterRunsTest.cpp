// Two loudness meters stepped together through runs (as the engine's input and output meters
// are) end exactly where each meter stepped alone, sample by sample, would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "LoudnessMeter.h"

using namespace ferrolith;

namespace {

// Compares, exactly, both channels' shelf and high-pass filter memories, the momentary window's
// sum, mean, maximum and position, the gated result and both atomic readouts. Any drift between
// the batched and the per-sample paths shows up in one of these.
void ExpectSameState(const LoudnessMeter& got, const LoudnessMeter& expected) {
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

TEST(LoudnessMeterRuns, TwoMetersInRunsMatchOneSampleAtATime) {
  constexpr double kRate = 8000.0; // short windows, so the run crosses many hops and fills
  constexpr int32_t kFrames = 9000;
  std::vector<double> signal[4];
  uint32_t seed = 3u;
  for (int c = 0; c < 4; ++c) {
    signal[c].resize(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Noise in [-1, 1): 24 bits divided by 2^23, minus 1.
      const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
      const double swell = 0.5 + 0.5 * std::sin(0.002 * i + c);
      // Frames 3000 to 5999 are 100 dB lower, so quiet blocks enter the gate among loud ones.
      signal[c][static_cast<std::size_t>(i)] = (i / 3000 == 1 ? 1e-5 : 1.0) * swell * noise;
    }
  }
  LoudnessMeter first, second, firstAlone, secondAlone;
  for (LoudnessMeter* m : {&first, &second, &firstAlone, &secondAlone}) InitLoudnessMeter(*m, kRate);
  for (int32_t start = 0; start < kFrames;) {
    // Run lengths 1 + start % 97, from 1 to 97 frames, so runs end at varied points inside the
    // meters' windows.
    const int32_t n = std::min<int32_t>(kFrames - start, 1 + start % 97);
    const auto at = static_cast<std::size_t>(start);
    // Both meters step through the same run in one call, with the same flag the per-sample meters
    // get below.
    ProcessLoudnessBlocks(first, &signal[0][at], &signal[1][at], second, &signal[2][at], &signal[3][at], true, n);
    for (int32_t i = 0; i < n; ++i) {
      const auto k = at + static_cast<std::size_t>(i);
      ProcessLoudnessMeter(firstAlone, true, signal[0][k], signal[1][k]);
      ProcessLoudnessMeter(secondAlone, true, signal[2][k], signal[3][k]);
    }
    start += n;
  }
  ExpectSameState(first, firstAlone);
  ExpectSameState(second, secondAlone);
  // Checks that the integrated loudness left -70, so the state comparison above covers a gate that
  // has actually counted blocks.
  EXPECT_GT(first.gate.integratedLoudness, -70.0);
  // Every meter passed to InitLoudnessMeter is released here.
  for (LoudnessMeter* m : {&first, &second, &firstAlone, &secondAlone}) FreeLoudnessMeter(*m);
}

} // namespace
