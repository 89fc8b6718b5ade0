// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "PeakEnvelopeLanes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "DspMath.h"
#include "PeakEnvelopeLaneSteps.h"
#include "PeakEnvelopeShortcuts.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

// PeakEnvelopeLaneSteps for kGroups vectors of type V in one loop over the values.
template <typename V, int kGroups>
[[gnu::always_inline]] inline void StepLanes(PeakEnvelope* const* envelopes, const double* const* values,
                                             int32_t numEnvelopes, int32_t count) {
  using Steps = PeakEnvelopeLaneSteps<V, kGroups>;
  std::array<const double*, Steps::kLanes> from{};
  for (int l = 0; l < Steps::kLanes; ++l) from[static_cast<std::size_t>(l)] = values[l < numEnvelopes ? l : 0];
  Steps steps;
  steps.Load(envelopes, numEnvelopes);
  for (int32_t i = 0; i < count; ++i) {
    for (int g = 0; g < kGroups; ++g) {
      V v{};
      for (int w = 0; w < Steps::kWidth; ++w) v[w] = from[static_cast<std::size_t>(g * Steps::kWidth + w)][i];
      steps.Step(g, v);
    }
  }
  steps.Store(envelopes, numEnvelopes);
}

// The fewest vectors of V that hold numEnvelopes lanes.
template <typename V, int kMaxGroups>
[[gnu::always_inline]] inline void StepGroups(PeakEnvelope* const* envelopes, const double* const* values,
                                              int32_t numEnvelopes, int32_t count) {
  constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));
  if constexpr (kMaxGroups > 1) {
    if (numEnvelopes <= (kMaxGroups - 1) * kWidth) {
      StepGroups<V, kMaxGroups - 1>(envelopes, values, numEnvelopes, count);
      return;
    }
  }
  StepLanes<V, kMaxGroups>(envelopes, values, numEnvelopes, count);
}

void LanesPortable(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes, int32_t count) {
  StepGroups<Pair, 4>(envelopes, values, numEnvelopes, count);
}

__attribute__((target("avx2"))) void LanesAvx2(PeakEnvelope* const* envelopes, const double* const* values,
                                               int32_t numEnvelopes, int32_t count) {
  StepGroups<Quad, 2>(envelopes, values, numEnvelopes, count);
}

// The 4-wide steps with the wider set's instructions at hand. Eight lanes in one 8-wide vector
// measured slower here than two 4-wide vectors side by side: the compares into mask registers
// lengthen each chain's step, and the chain, not the count of instructions, sets the pace.
__attribute__((target("avx512f,avx512vl,avx512dq"))) void
LanesAvx512(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes, int32_t count) {
  StepGroups<Quad, 2>(envelopes, values, numEnvelopes, count);
}

// The steps of kChains envelopes that FollowsWithoutHold accepts over count values, each a scalar
// chain of a subtraction, a product and a sum that the processor runs side by side. Each run's
// largest value and whether all of its values are finite are found in the same loop, in the
// time the chains wait on their steps; an envelope whose run holds a non-finite value is left as
// it was (its summary says so) for the lanes to step.
template <int kChains>
void StepChainsWithoutHold(PeakEnvelope* const* envelopes, const double* const* values, RunSummary* summaries,
                           int32_t count) {
  std::array<double, kChains> level{}, release{}, largest{}, check{};
  std::array<const double*, kChains> from{};
  for (std::size_t c = 0; c < kChains; ++c) {
    from[c] = values[c];
    level[c] = envelopes[c]->value;
    release[c] = envelopes[c]->release;
  }
  for (int32_t i = 0; i + 1 < count; ++i) {
    for (std::size_t c = 0; c < kChains; ++c) {
      const double v = from[c][i];
      level[c] = StepWithoutHold(level[c], v, release[c]);
      largest[c] = dspmath::Max(largest[c], v);
      check[c] += v - v; // 0 for finite values, NaN otherwise
    }
  }
  for (std::size_t c = 0; c < kChains; ++c) {
    const double last = from[c][count - 1];
    const double before = level[c];
    level[c] = StepWithoutHold(level[c], last, release[c]);
    RunSummary& summary = summaries[c];
    summary.largest = dspmath::Max(largest[c], last);
    summary.finite = check[c] + (last - last) == 0.0;
    if (summary.finite) FinishWithoutHold(*envelopes[c], before, level[c], last, summary.largest);
  }
}

void StepChainsWithoutHold(PeakEnvelope* const* envelopes, const double* const* values, RunSummary* summaries,
                           int32_t numEnvelopes, int32_t count) {
  for (int32_t first = 0; first < numEnvelopes; first += 4) {
    PeakEnvelope* const* e = envelopes + first;
    const double* const* v = values + first;
    RunSummary* s = summaries + first;
    switch (std::min(numEnvelopes - first, 4)) {
      case 1: StepChainsWithoutHold<1>(e, v, s, count); break;
      case 2: StepChainsWithoutHold<2>(e, v, s, count); break;
      case 3: StepChainsWithoutHold<3>(e, v, s, count); break;
      default: StepChainsWithoutHold<4>(e, v, s, count); break;
    }
  }
}

// Vectors of 64-bit integers as wide as V.
template <typename V>
struct BitsOf;
template <>
struct BitsOf<Pair> {
  using Type = int64_t __attribute__((vector_size(16)));
};
template <>
struct BitsOf<Quad> {
  using Type = int64_t __attribute__((vector_size(32)));
};

// SummarizePairMagnitudes in vectors of V.
template <typename V>
[[gnu::always_inline]] inline PairMagnitudes SummarizePair(const double* left, const double* right, int32_t count) {
  using Bits = typename BitsOf<V>::Type;
  constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));
  const Bits magnitude = Bits{} + std::numeric_limits<int64_t>::max();
  V largestLeft{}, largestRight{}, check{};
  V least = V{} + std::numeric_limits<double>::infinity();
  int32_t i = 0;
  for (; i + kWidth <= count; i += kWidth) {
    V l, r;
    std::memcpy(&l, left + i, sizeof l);
    std::memcpy(&r, right + i, sizeof r);
    l = __builtin_bit_cast(V, __builtin_bit_cast(Bits, l) & magnitude);
    r = __builtin_bit_cast(V, __builtin_bit_cast(Bits, r) & magnitude);
    largestLeft = largestLeft < l ? l : largestLeft;
    largestRight = largestRight < r ? r : largestRight;
    least = l < least ? l : least;
    least = r < least ? r : least;
    check += (l - l) + (r - r); // 0 while every magnitude is finite, NaN after one that is not
  }
  PairMagnitudes summary;
  summary.smallest = std::numeric_limits<double>::infinity();
  double checked = 0.0;
  for (int w = 0; w < kWidth; ++w) {
    summary.largestLeft = std::max(summary.largestLeft, largestLeft[w]);
    summary.largestRight = std::max(summary.largestRight, largestRight[w]);
    summary.smallest = std::min(summary.smallest, least[w]);
    checked += check[w];
  }
  for (; i < count; ++i) {
    const double l = std::fabs(left[i]);
    const double r = std::fabs(right[i]);
    summary.largestLeft = std::max(summary.largestLeft, l);
    summary.largestRight = std::max(summary.largestRight, r);
    summary.smallest = std::min({summary.smallest, l, r});
    checked += (l - l) + (r - r);
  }
  summary.finite = checked == 0.0;
  return summary;
}

__attribute__((target("avx2"))) PairMagnitudes SummarizePairAvx2(const double* left, const double* right,
                                                                 int32_t count) {
  return SummarizePair<Quad>(left, right, count);
}

void StepLanesOnPath(VectorPath path, PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                     int32_t count) {
  switch (path) {
    case VectorPath::kAvx512: LanesAvx512(envelopes, values, numEnvelopes, count); break;
    case VectorPath::kAvx2: LanesAvx2(envelopes, values, numEnvelopes, count); break;
    case VectorPath::kPortable: LanesPortable(envelopes, values, numEnvelopes, count); break;
  }
}

} // namespace

void ProcessPeakEnvelopeLanes(VectorPath path, PeakEnvelope* const* envelopes, const double* const* values,
                              int32_t numEnvelopes, int32_t count) {
  if (numEnvelopes <= 0 || count <= 0) return;
  numEnvelopes = std::min(numEnvelopes, kMaxPeakEnvelopeLanes);
  // The envelopes without hold first: their chains summarize their runs on the way, and
  // envelopes beside them often follow the same values (a level and its held peak).
  std::array<PeakEnvelope*, kMaxPeakEnvelopeLanes> chains{}, others{}, inLanes{};
  std::array<const double*, kMaxPeakEnvelopeLanes> chainValues{}, otherValues{}, inLanesValues{};
  std::array<RunSummary, kMaxPeakEnvelopeLanes> chainSummaries;
  int32_t numChains = 0;
  int32_t numOthers = 0;
  for (int32_t e = 0; e < numEnvelopes; ++e) {
    const bool chain = FollowsWithoutHold(*envelopes[e]);
    const auto k = static_cast<std::size_t>(chain ? numChains++ : numOthers++);
    (chain ? chains : others)[k] = envelopes[e];
    (chain ? chainValues : otherValues)[k] = values[e];
  }
  if (numChains > 0) StepChainsWithoutHold(chains.data(), chainValues.data(), chainSummaries.data(), numChains, count);
  int32_t numInLanes = 0;
  auto toLanes = [&](PeakEnvelope* env, const double* v) {
    const auto k = static_cast<std::size_t>(numInLanes++);
    inLanes[k] = env;
    inLanesValues[k] = v;
  };
  for (int32_t c = 0; c < numChains; ++c) {
    const auto k = static_cast<std::size_t>(c);
    if (!chainSummaries[k].finite) toLanes(chains[k], chainValues[k]);
  }
  RunSummary summary;
  const double* summarized = nullptr;
  for (int32_t o = 0; o < numOthers; ++o) {
    const auto k = static_cast<std::size_t>(o);
    const double* v = otherValues[k];
    if (v != summarized) {
      summarized = v;
      const auto* known = std::find(chainValues.begin(), chainValues.begin() + numChains, v);
      summary = known != chainValues.begin() + numChains
                    ? chainSummaries[static_cast<std::size_t>(known - chainValues.begin())]
                    : Summarize(v, count);
    }
    if (!(summary.finite && HoldThroughRun(*others[k], v, count, summary.largest))) toLanes(others[k], v);
  }
  if (numInLanes > 0) StepLanesOnPath(path, inLanes.data(), inLanesValues.data(), numInLanes, count);
}

PairMagnitudes SummarizePairMagnitudes(VectorPath path, const double* left, const double* right, int32_t count) {
  // The largest, least and check are the same in any order of the values: the AVX-512 path
  // takes the AVX2 one's vectors.
  if (path != VectorPath::kPortable) return SummarizePairAvx2(left, right, count);
  return SummarizePair<Pair>(left, right, count);
}

void ProcessPeakEnvelopeLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                              int32_t count) {
  ProcessPeakEnvelopeLanes(BestVectorPath(), envelopes, values, numEnvelopes, count);
}

} // namespace ferrolith
