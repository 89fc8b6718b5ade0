// Every vector path of the meters (portable, AVX2, AVX-512; those this processor runs) against
// the portable path and the one-value-at-a-time steps, bit for bit, through runs of uneven
// lengths so that states carry over between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "LoudnessMeter.h"
#include "MagnitudePeaks.h"
#include "OutputMeterPass.h"
#include "PairLevelChains.h"
#include "PeakEnvelope.h"
#include "ScoreMeter.h"
#include "VectorPath.h"
#include "VectorPathParam.h"

using namespace ferrolith;

namespace {

class MeterVectorPath : public VectorPathTest {};

INSTANTIATE_TEST_SUITE_P(Paths, MeterVectorPath, testing::ValuesIn(kAllVectorPaths), VectorPathName);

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

// The values a stage's four score meters are fed in ScoreMetersMatchOneValueAtATime.
enum class ScoreValues {
  // Noise, with NaN now and then in the second and full scale every fifth value in the third.
  kNoise,
  // Bursts of noise between stretches of silence longer than the window, over which the sums
  // fall back to zero and, by rounding, below it, where max(0, x) holds them (in all four; in the
  // second at a thousandth of the level); infinities of both signs and NaN in the second, tiny and
  // negative zero values in the third's silences, and in the fourth two values whose sum
  // overflows the window's to infinity for good.
  kBurstsAndExtremes,
};

double ScoreValue(ScoreValues kind, std::size_t meter, std::size_t i, double uniform) {
  if (kind == ScoreValues::kNoise)
    return meter == 1 && i % 89 == 3 ? std::nan("") : (meter == 2 && i % 5 == 0 ? 1.0 : uniform);
  const bool burst = i % 90000 < 30000;
  uniform *= 0.7071067811865476; // every bit of the mantissa in use, so that the sums round

  switch (meter) {
    case 1:
      if (i % 7919 == 11) return i % 2 == 0 ? INFINITY : -INFINITY;
      if (i % 6007 == 5) return std::nan("");
      return burst ? 1e-3 * uniform : 0.0;
    case 2: return burst ? uniform : (i % 3 == 0 ? -0.0 : 1e-310 * uniform);
    case 3: return i == 300000 || i == 300001 ? 1e308 : (burst ? uniform : 0.0);
    default: return burst ? uniform : 0.0;
  }
}

// A stage's four score meters on the path end where each fed one value at a time does, with an
// exact window, buckets of two, three and 75 samples (4x, 8x and 256x), in step and one value
// apart.
TEST_P(MeterVectorPath, ScoreMetersMatchOneValueAtATime) {
  struct Case {
    double rate;
    int32_t bucketLength;
    bool outOfStep;
    ScoreValues values;
  };
  const Case cases[] = {{96000.0, 1, false, ScoreValues::kNoise},
                        // An odd window: a sample of the oldest bucket's share at every other step.
                        {176402.5, 2, false, ScoreValues::kNoise},
                        // Whole buckets (no remainder), the pairs of 4x taken eight values at a time.
                        {192000.0, 2, false, ScoreValues::kNoise},
                        {384000.0, 3, false, ScoreValues::kNoise},
                        {384000.0, 3, true, ScoreValues::kNoise},
                        {12288000.0, 75, false, ScoreValues::kNoise},
                        {96000.0, 1, false, ScoreValues::kBurstsAndExtremes},
                        {192000.0, 2, false, ScoreValues::kBurstsAndExtremes},
                        {12288000.0, 75, false, ScoreValues::kBurstsAndExtremes}};
  constexpr int32_t kCount = 400000; // past a wrap of the ring and several hops
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << (c.outOfStep ? " out of step" : " in step")
                                    << (c.values == ScoreValues::kNoise ? ", noise" : ", bursts and extremes"));
    uint32_t seed = 5u;
    std::array<std::vector<double>, 4> values;
    for (std::size_t e = 0; e < 4; ++e) {
      values[e].resize(kCount);
      for (std::size_t i = 0; i < kCount; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double uniform = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        values[e][i] = ScoreValue(c.values, e, i, uniform);
      }
    }
    std::array<ScoreMeter, 4> onPath, alone;
    for (std::size_t e = 0; e < 4; ++e) {
      for (ScoreMeter* m : {&onPath[e], &alone[e]}) {
        m->Init(c.rate);
        m->integrating = e != 3;
      }
    }
    ASSERT_EQ(onPath[0].BucketLength(), c.bucketLength);
    if (c.outOfStep) {
      onPath[2].AddSample(0.5);
      alone[2].AddSample(0.5);
    }
    for (int32_t start = 0; start < kCount;) {
      const int32_t n = std::min<int32_t>(kCount - start, 1 + start % 61);
      const auto at = static_cast<std::size_t>(start);
      ScoreMeter::AddSamples(GetParam(), {&onPath[0], &onPath[1], &onPath[2], &onPath[3]},
                             {&values[0][at], &values[1][at], &values[2][at], &values[3][at]}, n);
      for (std::size_t e = 0; e < 4; ++e)
        for (int32_t i = 0; i < n; ++i) alone[e].AddSample(values[e][at + static_cast<std::size_t>(i)]);
      start += n;
      for (std::size_t e = 0; e < 4; ++e) {
        ASSERT_EQ(onPath[e].MomentaryMean(), alone[e].MomentaryMean()) << e << " at " << start;
        ASSERT_EQ(onPath[e].MomentaryMax(), alone[e].MomentaryMax()) << e << " at " << start;
        ASSERT_EQ(onPath[e].IntegratedMean(), alone[e].IntegratedMean()) << e << " at " << start;
      }
    }
  }
}

// A stage's level envelopes stepped beside its four score meters (PairLevelChains) end where
// each envelope fed its magnitude one value at a time does, and the meters where they do alone:
// at 4x and 256x (whole buckets), with an exact window and with a remainder; through loud noise,
// long falls to silence and below the floor, NaN and infinities on either side, and a chain
// left out.
TEST_P(MeterVectorPath, LevelChainsBesideScoreMetersMatchOneValueAtATime) {
  constexpr int32_t kCount = 20000;
  std::array<std::vector<double>, 2> gained;
  std::array<std::vector<double>, 4> scores;
  uint32_t seed = 11u;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
  };
  for (auto& g : gained) g.resize(kCount);
  for (auto& v : scores) v.resize(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    for (std::size_t c = 0; c < 2; ++c) {
      double x = std::sin(0.003 * static_cast<double>(i) + static_cast<double>(c)) + 0.05 * uniform();
      if (i % 3000 > 2000) x *= 1e-9; // long falls, down to the floor
      if (i % 5000 > 4600) x = 0.0;   // silence
      gained[c][i] = x;
    }
    if (i == 777) gained[0][i] = std::nan("");
    if (i == 1234) gained[1][i] = -INFINITY;
    if (i == 4321) gained[1][i] = std::nan(""); // the larger magnitude stays finite here
    for (std::size_t e = 0; e < 4; ++e) scores[e][i] = std::fabs(uniform());
  }
  for (const double rate : {192000.0, 12288000.0, 96000.0, 176402.5}) {
    for (const bool withoutRight : {false, true}) {
      SCOPED_TRACE(testing::Message() << rate << (withoutRight ? ", right level left out" : ""));
      std::array<ScoreMeter, 4> onPath, alone;
      for (std::size_t e = 0; e < 4; ++e) {
        onPath[e].Init(rate);
        alone[e].Init(rate);
      }
      std::array<PeakEnvelope, 3> chained, expected;
      for (std::size_t e = 0; e < 3; ++e) {
        for (auto* set : {&chained, &expected}) (*set)[e].Setup(0.0, 0.999, 0);
        // The first step, after which an envelope follows without hold.
        for (auto* set : {&chained, &expected}) (*set)[e].Process(0.5);
      }
      PairLevelChains chains;
      chains.envelopes = {&chained[0], &chained[1], withoutRight ? nullptr : &chained[2]};
      for (int32_t start = 0; start < kCount;) {
        const int32_t n = std::min<int32_t>(kCount - start, 1 + start % 64);
        const auto at = static_cast<std::size_t>(start);
        chains.Begin(&gained[0][at], &gained[1][at], n);
        ScoreMeter::AddSamples(GetParam(), {&onPath[0], &onPath[1], &onPath[2], &onPath[3]},
                               {&scores[0][at], &scores[1][at], &scores[2][at], &scores[3][at]}, n, &chains);
        chains.Finish(GetParam(), n);
        for (std::size_t e = 0; e < 4; ++e)
          for (int32_t i = 0; i < n; ++i) alone[e].AddSample(scores[e][at + static_cast<std::size_t>(i)]);
        for (int32_t i = 0; i < n; ++i) {
          const double l = std::fabs(gained[0][at + static_cast<std::size_t>(i)]);
          const double r = std::fabs(gained[1][at + static_cast<std::size_t>(i)]);
          expected[0].Process(std::max(l, r));
          expected[1].Process(l);
          if (!withoutRight) expected[2].Process(r);
        }
        start += n;
        for (std::size_t e = 0; e < 3; ++e) {
          ASSERT_EQ(chained[e].value, expected[e].value) << e << " at " << start;
          ASSERT_EQ(chained[e].maxValue, expected[e].maxValue) << e;
          ASSERT_EQ(chained[e].holdCount, expected[e].holdCount) << e;
          ASSERT_EQ(chained[e].state, expected[e].state) << e;
        }
        for (std::size_t e = 0; e < 4; ++e) {
          ASSERT_EQ(onPath[e].MomentaryMean(), alone[e].MomentaryMean()) << e << " at " << start;
          ASSERT_EQ(onPath[e].MomentaryMax(), alone[e].MomentaryMax()) << e;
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

// The peak history's run maxima equal the one-sample steps from every start value (zero, a
// NaN, a larger value) and every run length, with NaN, infinity and signed zeros in either
// channel at every position.
TEST_P(MeterVectorPath, RunMagnitudeMaximaMatchOneSampleAtATime) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr int32_t kLength = 53;
  std::vector<double> a(kLength), b(kLength);
  uint32_t seed = 11u;
  for (int32_t special = -1; special < 2 * kLength; ++special) {
    for (int32_t i = 0; i < kLength; ++i) {
      seed = seed * 1664525u + 1013904223u;
      a[static_cast<std::size_t>(i)] = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
      seed = seed * 1664525u + 1013904223u;
      b[static_cast<std::size_t>(i)] = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    }
    if (special >= 0) {
      const double odd[] = {kNaN, -kInf, -0.0, 7.0};
      std::vector<double>& into = special % 2 == 0 ? a : b;
      into[static_cast<std::size_t>(special / 2)] = odd[(special / 2) % 4];
    }
    for (const double start : {0.0, -0.0, 0.5, 3.0, kNaN}) {
      for (int32_t count = 0; count <= kLength; ++count) {
        double expected = start;
        for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
          expected = std::max(expected, std::max(std::fabs(a[k]), std::fabs(b[k])));
        const double got = RaiseToLargerMagnitudes(GetParam(), start, a.data(), b.data(), count);
        ASSERT_EQ(std::signbit(got), std::signbit(expected)) << special << " " << start << " " << count;
        if (std::isnan(expected)) ASSERT_TRUE(std::isnan(got)) << special << " " << count;
        else ASSERT_EQ(got, expected) << special << " " << start << " " << count;
      }
    }
  }
}

// The output stage's pass (level envelopes, peaks, both loudness meters) ends where each meter
// stepped alone, sample by sample, does; short windows, so the runs cross many hops and fills, and
// calls of every length up to a few of the pass's gathered runs, with ragged tails.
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
    const int32_t n = std::min<int32_t>(kFrames - start, 1 + start % 293);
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

// Envelopes stepped in the output pass beside the output's own end where each stepped alone does:
// followers of every kind (instant rise without hold, held peaks, smoothed rises) with NaN and
// infinities among their values, and more of a kind than the pass has lanes for; calls from one
// value to two of the pass's gathered runs.
TEST_P(MeterVectorPath, OutputPassFollowersMatchOneValueAtATime) {
  struct Envelope {
    double attack, release;
    int32_t hold;
  };
  struct Case {
    const char* name;
    std::array<Envelope, 2> output;  // the output's levels and held peaks, left then right
    std::vector<Envelope> followers; // up to kMaxPeakEnvelopeLanes
  };
  const std::vector<Case> cases = {
      {"the stage's five",
       {{{0.0, 0.999, 0}, {0.0, 0.999, 0}}},
       {{0.0, 0.999, 0}, {0.0, 0.999, 0}, {0.0, 0.999, 60}, {0.0, 0.99, 0}, {0.0, 0.99, 60}}},
      // Five without hold, as in the engine: one more than a quad.
      {"the engine's nine",
       {{{0.0, 0.999, 0}, {0.0, 0.999, 40}}},
       {{0.0, 0.999, 0}, {0.0, 0.999, 0}, {0.0, 0.999, 60}, {0.0, 0.99, 0}, {0.0, 0.99, 60}}},
      {"more without hold than lanes", {{{0.0, 0.99, 0}, {0.0, 0.99, 0}}}, std::vector<Envelope>(8, {0.0, 0.9, 0})},
      {"more full steps than lanes",
       {{{0.5, 0.99, 3}, {0.5, 0.99, 3}}},
       {{0.9, 0.9, 7}, {0.0, 1e-9, 3}, {0.99, 0.995, 40}, {0.3, 0.0, 1}, {0.0, 0.999, 0}}},
  };
  constexpr int32_t kFrames = 700;
  std::vector<double> signal[4];
  std::array<std::vector<double>, kMaxPeakEnvelopeLanes> values;
  uint32_t seed = 11u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
  };
  for (auto& channel : signal) {
    channel.resize(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) channel[static_cast<std::size_t>(i)] = (i % 200 > 120 ? 1e-10 : 1.0) * next();
  }
  for (std::size_t e = 0; e < values.size(); ++e) {
    values[e].resize(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
      double v = std::fabs(next()) * (i % 150 > 90 ? 1e-9 : 1.0); // long falls, down to the floor
      if (i == 17 + static_cast<int32_t>(e)) v = std::nan("");
      if (i == 300) v = INFINITY;
      values[e][static_cast<std::size_t>(i)] = v;
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoudnessMeter in, out;
    InitLoudnessMeter(in, 8000.0);
    InitLoudnessMeter(out, 8000.0);
    std::array<PeakEnvelope, 4> levels, levelsAlone;
    for (std::size_t e = 0; e < levels.size(); ++e) {
      const Envelope& o = c.output[e % 2];
      levels[e].Setup(o.attack, o.release, o.hold);
    }
    levelsAlone = levels;
    std::array<PeakEnvelope, kMaxPeakEnvelopeLanes> followers, followersAlone;
    for (std::size_t e = 0; e < c.followers.size(); ++e)
      followers[e].Setup(c.followers[e].attack, c.followers[e].release, c.followers[e].hold);
    followersAlone = followers;
    double peakIn = 0.0, peakOut = 0.0;
    OutputMeters meters{{&levels[0], &levels[1], &levels[2], &levels[3]}, &in, &out, &peakIn, &peakOut};
    meters.numFollowers = static_cast<int32_t>(c.followers.size());
    for (std::size_t e = 0; e < c.followers.size(); ++e) meters.followers[e] = &followers[e];
    for (int32_t start = 0; start < kFrames;) {
      const int32_t n = std::min<int32_t>(kFrames - start, 1 + start % 263);
      const auto at = static_cast<std::size_t>(start);
      for (std::size_t e = 0; e < c.followers.size(); ++e) meters.followerValues[e] = values[e].data() + at;
      MeterOutputPass(GetParam(), meters, &signal[0][at], &signal[1][at], &signal[2][at], &signal[3][at], n, false);
      for (int32_t i = 0; i < n; ++i) {
        const auto k = at + static_cast<std::size_t>(i);
        for (std::size_t e = 0; e < 4; ++e) levelsAlone[e].Process(std::fabs(signal[e < 2 ? 2 : 3][k]));
        for (std::size_t e = 0; e < c.followers.size(); ++e) followersAlone[e].Process(values[e][k]);
      }
      start += n;
      auto expectSame = [&](const PeakEnvelope& got, const PeakEnvelope& expected, const char* which, std::size_t e) {
        ASSERT_EQ(got.value, expected.value) << which << " " << e << " at " << start;
        ASSERT_EQ(got.maxValue, expected.maxValue) << which << " " << e;
        ASSERT_EQ(got.holdCount, expected.holdCount) << which << " " << e;
        ASSERT_EQ(got.state, expected.state) << which << " " << e;
      };
      for (std::size_t e = 0; e < 4; ++e) expectSame(levels[e], levelsAlone[e], "level", e);
      for (std::size_t e = 0; e < followers.size(); ++e) expectSame(followers[e], followersAlone[e], "follower", e);
    }
    for (LoudnessMeter* m : {&in, &out}) FreeLoudnessMeter(*m);
  }
}

// NaN and infinities in either pair: the peaks never take NaN and do take infinity, the
// envelopes take non-finite values as 0, on every path as one value at a time; runs longer than
// the pass gathers at once, with ragged ends.
TEST_P(MeterVectorPath, OutputPassPeaksSkipNaN) {
  constexpr int32_t kFrames = 300;
  std::vector<double> signal[4];
  for (int c = 0; c < 4; ++c) {
    signal[c].resize(kFrames);
    for (int32_t i = 0; i < kFrames; ++i)
      signal[c][static_cast<std::size_t>(i)] = 0.001 * ((i * 7 + c * 13) % 101) * (i % 2 == 0 ? 1.0 : -1.0);
  }
  signal[0][5] = std::nan("");
  signal[3][70] = -std::nan("");
  signal[2][130] = INFINITY;
  signal[1][290] = -INFINITY;
  LoudnessMeter in, out;
  InitLoudnessMeter(in, 8000.0);
  InitLoudnessMeter(out, 8000.0);
  std::array<PeakEnvelope, 4> levels, levelsAlone;
  for (std::size_t e = 0; e < 4; ++e) {
    levels[e].Setup(0.0, 0.99, e % 2 == 0 ? 0 : 30);
    levelsAlone[e] = levels[e];
  }
  double peakIn = 0.0, peakOut = 0.0, peakInAlone = 0.0, peakOutAlone = 0.0;
  const OutputMeters meters{{&levels[0], &levels[1], &levels[2], &levels[3]}, &in, &out, &peakIn, &peakOut};
  auto larger = [](double a, double b) { return a < b ? b : a; };
  for (int32_t start = 0; start < kFrames;) {
    const int32_t n = std::min<int32_t>(kFrames - start, start == 0 ? 3 : 131);
    const auto at = static_cast<std::size_t>(start);
    MeterOutputPass(GetParam(), meters, &signal[0][at], &signal[1][at], &signal[2][at], &signal[3][at], n, false);
    for (int32_t i = 0; i < n; ++i) {
      const auto k = at + static_cast<std::size_t>(i);
      peakInAlone = larger(larger(peakInAlone, std::fabs(signal[0][k])), std::fabs(signal[1][k]));
      peakOutAlone = larger(larger(peakOutAlone, std::fabs(signal[2][k])), std::fabs(signal[3][k]));
      for (std::size_t e = 0; e < 4; ++e) levelsAlone[e].Process(std::fabs(signal[e < 2 ? 2 : 3][k]));
    }
    start += n;
    ASSERT_EQ(peakIn, peakInAlone) << start;
    ASSERT_EQ(peakOut, peakOutAlone) << start;
    for (std::size_t e = 0; e < 4; ++e) {
      ASSERT_EQ(levels[e].value, levelsAlone[e].value) << e << " at " << start;
      ASSERT_EQ(levels[e].maxValue, levelsAlone[e].maxValue) << e;
    }
  }
  EXPECT_EQ(peakIn, INFINITY);
  EXPECT_EQ(peakOut, INFINITY);
  for (LoudnessMeter* m : {&in, &out}) FreeLoudnessMeter(*m);
}

} // namespace
