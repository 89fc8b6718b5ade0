// The clip stage's run forms against their one-sample forms: the Tanh curve's vector paths
// (portable, AVX2, AVX-512; those this processor runs) against ClipCurve::Apply, the AVX2 pair
// run with the stage's level chains against single runs and PeakEnvelope::Process, and the peak
// envelopes' shortcuts for held peaks and instant rises against PeakEnvelope::Process, bit for
// bit, through runs of uneven lengths so that states carry over between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ClipCurveRuns.h"
#include "ClipStage.h"
#include "ClipStageRuns.h"
#include "PairLevelChains.h"
#include "PeakEnvelope.h"
#include "VectorPath.h"
#include "VectorPathParam.h"

using namespace ferrolith;

namespace {

class StageRunPath : public VectorPathTest {};

INSTANTIATE_TEST_SUITE_P(Paths, StageRunPath, testing::ValuesIn(kAllVectorPaths), VectorPathName);

// Noise swelling past the ceiling, with silence, NaN and infinities among the samples.
std::vector<double> Signal(int32_t count) {
  std::vector<double> s(static_cast<std::size_t>(count));
  uint32_t seed = 99u;
  for (int32_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    s[static_cast<std::size_t>(i)] = noise * (0.1 + 2.0 * std::fabs(std::sin(i * 0.003)));
  }
  for (int32_t i = 500; i < 530; ++i) s[static_cast<std::size_t>(i)] = 0.0;
  s[77] = std::nan("");
  s[300] = INFINITY;
  s[301] = -INFINITY;
  return s;
}

TEST_P(StageRunPath, SeriesTanhRunsEqualTheCurveSampleBySample) {
  const auto in = Signal(4000);
  for (double ceiling_dB : {0.0, -6.0, 3.5}) {
    for (double tone_pct : {0.0, 2.0, 4.0}) {
      ClipCurve curve;
      curve.Configure(kCurveTanh, ceiling_dB, tone_pct, {});
      ASSERT_TRUE(ServesSeriesTanh(curve)) << tone_pct;
      std::vector<double> out(in.size()), clipValues(in.size()), amountValues(in.size());
      for (std::size_t start = 0, k = 0; start < in.size(); ++k) {
        const auto n = std::min<std::size_t>(in.size() - start, 1 + (k * 13) % 64);
        ClipSeriesTanhRun(GetParam(), curve, in.data() + start, out.data() + start, clipValues.data() + start,
                          amountValues.data() + start, static_cast<int32_t>(n));
        start += n;
      }
      ClipCurve alone = curve;
      for (std::size_t i = 0; i < in.size(); ++i) {
        const double x = std::isfinite(in[i]) ? in[i] : 0.0;
        ASSERT_EQ(out[i], alone.Apply(0, x)) << ceiling_dB << " dB, tone " << tone_pct << ", sample " << i;
        ASSERT_EQ(clipValues[i], alone.clipped ? 1.0 : 0.0) << i;
        ASSERT_EQ(amountValues[i], std::fabs(alone.amount)) << i;
      }
    }
  }
}

// Two curves of their own through the AVX2 pair run, with the level chains of the pair's
// magnitudes beside them, give each curve's portable run and the envelopes fed one value at a
// time, through runs of every length up to a stage's (so that the chains' last quad, its steps
// short of the run's last sample, and the samples past the quads all occur), over noise that
// rises and falls, stretches of silence below the chains' floor and non-finite samples.
TEST(StageRunPairs, DefaultCurvePairRunWithLevelChainsMatchesSingleRunsAndEnvelopes) {
  if (!RunsVectorPath(VectorPath::kAvx2)) GTEST_SKIP() << "this processor lacks the instructions";
  const auto inL = Signal(4000);
  const std::vector<double> inR(inL.rbegin(), inL.rend());
  ClipCurve left;
  ClipCurve right;
  left.Configure(kCurveTanh, 0.0, 2.0, {});
  right.Configure(kCurveTanh, -6.0, 4.0, {});
  std::array<PeakEnvelope, 3> chained;
  std::array<PeakEnvelope, 3> expected;
  for (std::size_t e = 0; e < 3; ++e) {
    for (auto* set : {&chained, &expected}) {
      (*set)[e].Setup(0.0, 0.998, 0);
      (*set)[e].Process(0.5); // the first step, after which an envelope follows without hold
    }
  }
  PairLevelChains chains;
  chains.envelopes = {&chained[0], &chained[1], &chained[2]};
  const std::size_t size = inL.size();
  std::array<std::vector<double>, 3> pairL{std::vector<double>(size), std::vector<double>(size),
                                           std::vector<double>(size)}; // out, clip, amount
  std::array<std::vector<double>, 3> pairR = pairL;
  std::array<std::vector<double>, 3> aloneL = pairL;
  std::array<std::vector<double>, 3> aloneR = pairL;
  for (std::size_t start = 0, k = 0; start < size; ++k) {
    const auto n = static_cast<int32_t>(std::min<std::size_t>(size - start, 1 + (k * 13) % 64));
    chains.Begin(&inL[start], &inR[start], n);
    ClipSeriesTanhPairRunAvx2(left, &inL[start], &pairL[0][start], &pairL[1][start], &pairL[2][start], right,
                              &inR[start], &pairR[0][start], &pairR[1][start], &pairR[2][start], n, chains);
    chains.Finish(VectorPath::kAvx2, n);
    ClipSeriesTanhRun(VectorPath::kPortable, left, &inL[start], &aloneL[0][start], &aloneL[1][start], &aloneL[2][start],
                      n);
    ClipSeriesTanhRun(VectorPath::kPortable, right, &inR[start], &aloneR[0][start], &aloneR[1][start],
                      &aloneR[2][start], n);
    for (std::size_t i = start; i < start + static_cast<std::size_t>(n); ++i) {
      const double l = std::fabs(inL[i]);
      const double r = std::fabs(inR[i]);
      expected[0].Process(std::max(l, r));
      expected[1].Process(l);
      expected[2].Process(r);
    }
    start += static_cast<std::size_t>(n);
    for (std::size_t e = 0; e < 3; ++e) {
      ASSERT_EQ(chained[e].value, expected[e].value) << e << " at " << start;
      ASSERT_EQ(chained[e].maxValue, expected[e].maxValue) << e << " at " << start;
      ASSERT_EQ(chained[e].holdCount, expected[e].holdCount) << e << " at " << start;
      ASSERT_EQ(chained[e].state, expected[e].state) << e << " at " << start;
    }
  }
  EXPECT_EQ(pairL, aloneL);
  EXPECT_EQ(pairR, aloneR);
}

// The stage's five envelopes (instant rises; no hold and a long one; a slow release) on levels
// of a smooth oversampled signal, with stretches of near silence where the levels fall to the
// floor, holds that run out inside runs, and a clear in the middle.
TEST_P(StageRunPath, StageEnvelopeShortcutsMatchOneValueAtATime) {
  constexpr int32_t kCount = 60000;
  std::array<std::vector<double>, 3> levels; // max, left, right
  for (auto& l : levels) l.resize(kCount);
  double a = 0.0;
  double b = 0.0;
  uint32_t seed = 3u;
  for (int32_t i = 0; i < kCount; ++i) {
    seed = seed * 1664525u + 1013904223u;
    a = a * 0.99 + (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.1;
    seed = seed * 1664525u + 1013904223u;
    b = b * 0.99 + (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.1;
    const double quiet = (i / 7000) % 3 == 2 ? 1e-10 : 1.0;
    const auto k = static_cast<std::size_t>(i);
    levels[1][k] = std::fabs(a) * quiet;
    levels[2][k] = std::fabs(b) * quiet;
    levels[0][k] = std::max(levels[1][k], levels[2][k]);
  }
  levels[1][12345] = std::nan("");
  const int32_t hold = 3000;
  const double release = 0.9995;
  std::array<PeakEnvelope, 5> onPath, alone;
  for (auto* set : {&onPath, &alone}) {
    for (std::size_t e = 0; e < 5; ++e) (*set)[e].Setup(0.0, release, e == 2 || e == 4 ? hold : 0);
  }
  const std::array<std::size_t, 5> source{0, 1, 1, 2, 2};
  for (int32_t start = 0, k = 0; start < kCount; ++k) {
    const int32_t n = std::min<int32_t>(kCount - start, 1 + (k * 29) % 64);
    if (start >= kCount / 2 && start - n < kCount / 2) {
      for (auto* set : {&onPath, &alone})
        for (PeakEnvelope& e : *set) e.Clear();
    }
    std::array<PeakEnvelope*, 5> pointers{};
    std::array<const double*, 5> values{};
    for (std::size_t e = 0; e < 5; ++e) {
      pointers[e] = &onPath[e];
      values[e] = levels[source[e]].data() + start;
      for (int32_t i = 0; i < n; ++i) alone[e].Process(values[e][i]);
    }
    ProcessPeakEnvelopeLanes(GetParam(), pointers.data(), values.data(), 5, n);
    start += n;
    for (std::size_t e = 0; e < 5; ++e) {
      ASSERT_EQ(onPath[e].value, alone[e].value) << e << " at " << start;
      ASSERT_EQ(onPath[e].maxValue, alone[e].maxValue) << e << " at " << start;
      ASSERT_EQ(onPath[e].holdCount, alone[e].holdCount) << e << " at " << start;
      ASSERT_EQ(onPath[e].state, alone[e].state) << e << " at " << start;
    }
  }
}

// The encode, mix and decode around the units, in every processing mode, with and without the
// unity gain, against the portable path bit for bit.
TEST_P(StageRunPath, EncodeAndMixRunsEqualThePortableOnes) {
  constexpr int32_t kCount = 61; // a tail past the widest vectors
  const auto signal = Signal(600 + kCount);
  const std::vector<double> inL(signal.begin() + 600, signal.end()); // finite, past the silence
  const std::vector<double> inR(inL.rbegin(), inL.rend());
  for (int32_t mode : {kModeStereo, kModeLeft, kModeRight, kModeMid, kModeSide}) {
    for (const StageRunMix& mix : {StageRunMix{1.0, false, 2.0, 0.5}, StageRunMix{0.3, true, 3.7, 1.3}}) {
      std::array<std::array<std::vector<double>, 8>, 2> got; // q, gained, out (the units' stand-in), decoded
      for (std::size_t p = 0; p < 2; ++p) {
        const VectorPath path = p == 0 ? GetParam() : VectorPath::kPortable;
        for (auto& v : got[p]) v.assign(kCount, 0.0);
        auto& [qL, qR, gainedL, gainedR, outL, outR, decodedL, decodedR] = got[p];
        EncodeStageRun(path, mode, inL.data(), inR.data(), qL.data(), qR.data(), gainedL.data(), gainedR.data(),
                       mix.gIn, kCount);
        for (int32_t i = 0; i < kCount; ++i) {
          const auto k = static_cast<std::size_t>(i);
          outL[k] = std::tanh(gainedL[k]);
          outR[k] = std::tanh(gainedR[k]);
        }
        MixAndDecodeStageRun(path, mode, inL.data(), inR.data(), qL.data(), qR.data(), outL.data(), outR.data(),
                             decodedL.data(), decodedR.data(), mix, kCount);
      }
      for (std::size_t a = 0; a < got[0].size(); ++a)
        for (int32_t i = 0; i < kCount; ++i) {
          const auto k = static_cast<std::size_t>(i);
          ASSERT_EQ(got[0][a][k], got[1][a][k]) << "mode " << mode << ", array " << a << ", sample " << i;
        }
    }
  }
}

} // namespace
