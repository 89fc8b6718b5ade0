// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "PeakEnvelopeLanes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "DspMath.h"
#include "PeakEnvelopeLaneSteps.h"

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

// The largest of count values, with whether all are finite; running maxima side by side.
struct RunSummary {
  double largest = 0.0;
  bool finite = true;
};

RunSummary Summarize(const double* values, int32_t count) {
  std::array<Pair, 4> largest{};
  std::array<Pair, 4> finite{}; // x - x, which is 0 for finite x and NaN otherwise
  int32_t i = 0;
  for (; i + 7 < count; i += 8) {
    for (std::size_t k = 0; k < largest.size(); ++k) {
      Pair x;
      std::memcpy(&x, values + i + 2 * static_cast<int32_t>(k), sizeof x);
      finite[k] += x - x;
      largest[k] = largest[k] < x ? x : largest[k];
    }
  }
  for (std::size_t k = 1; k < largest.size(); ++k) {
    largest[0] = largest[0] < largest[k] ? largest[k] : largest[0];
    finite[0] += finite[k];
  }
  RunSummary summary;
  summary.largest = std::max(largest[0][0], largest[0][1]);
  double check = finite[0][0] + finite[0][1];
  for (; i < count; ++i) {
    check += values[i] - values[i];
    summary.largest = std::max(summary.largest, values[i]);
  }
  summary.finite = check == 0.0;
  return summary;
}

// An envelope holding a peak, whose hold cannot run out within the count (finite) values: its
// level moves only where a value passes it, so the last value that does is the run's first
// occurrence of its maximum. Returns false, touching nothing, where that shortcut does not give
// Process's result.
bool HoldThroughRun(PeakEnvelope& env, const double* values, int32_t count, double largest) {
  if (env.state != PeakEnvelope::kHolding || env.attack != 0.0 || env.holdSamples - env.holdCount < count) return false;
  if (largest <= env.value) {
    env.maxValue = std::max(env.maxValue, largest);
    env.holdCount += count;
    return true;
  }
  // A passing value below the floor is floored to silence and passed again by the next one.
  if (largest < 1e-8) return false;
  int32_t last = 0;
  while (!(values[last] == largest)) ++last;
  env.maxValue = std::max(env.maxValue, largest);
  env.value = largest;
  env.holdCount = count - 1 - last;
  return true;
}

// Whether env, with an instant rise, no hold and a release that falls towards the value, has left
// its idle start: each step is then max(value, fall towards it), floored, and after any step the envelope is holding (count 0) if
// the step rose, else releasing (count 1).
bool FollowsWithoutHold(const PeakEnvelope& env) {
  return env.attack == 0.0 && env.release >= 0.0 && env.holdSamples == 0 &&
         ((env.state == PeakEnvelope::kHolding && env.holdCount == 0) ||
          (env.state == PeakEnvelope::kReleasing && env.holdCount == 1));
}

// One step of an envelope that FollowsWithoutHold accepts, on the level kept before the floor:
// the fall from silence needs no earlier level, so the floor's compare runs beside the fall
// rather than before it. A value above the level gives a fall from below it, so the maximum is
// the rise.
[[gnu::always_inline]] inline double StepWithoutHold(double level, double v, double release) {
  const double fallen = level < 1e-8 ? (0.0 - v) * release + v : (level - v) * release + v;
  // Written as maxsd's own selection, which takes no extra move on the chain.
  return v > fallen ? v : fallen;
}

// The steps of kChains envelopes that FollowsWithoutHold accepts over count (finite) values; each
// envelope is a scalar chain of a subtraction, a product, a sum and a maximum, and the chains run
// side by side in the processor. largest: each run's largest value.
template <int kChains>
void StepWithoutHold(PeakEnvelope* const* envelopes, const double* const* values, const double* largest,
                     int32_t count) {
  std::array<double, kChains> level{}, release{};
  std::array<const double*, kChains> from{};
  for (std::size_t c = 0; c < kChains; ++c) {
    from[c] = values[c];
    level[c] = envelopes[c]->value;
    release[c] = envelopes[c]->release;
  }
  for (int32_t i = 0; i + 1 < count; ++i) {
    for (std::size_t c = 0; c < kChains; ++c) level[c] = StepWithoutHold(level[c], from[c][i], release[c]);
  }
  for (std::size_t c = 0; c < kChains; ++c) {
    PeakEnvelope& env = *envelopes[c];
    const double v = from[c][count - 1];
    const bool rise = v > (level[c] < 1e-8 ? 0.0 : level[c]);
    const double next = StepWithoutHold(level[c], v, release[c]);
    env.value = next < 1e-8 ? 0.0 : next;
    env.maxValue = std::max(env.maxValue, largest[c]);
    env.state = rise ? PeakEnvelope::kHolding : PeakEnvelope::kReleasing;
    env.holdCount = rise ? 0 : 1;
  }
}

void StepWithoutHold(PeakEnvelope* const* envelopes, const double* const* values, const double* largest,
                     int32_t numEnvelopes, int32_t count) {
  for (int32_t first = 0; first < numEnvelopes; first += 4) {
    switch (std::min(numEnvelopes - first, 4)) {
      case 1: StepWithoutHold<1>(envelopes + first, values + first, largest + first, count); break;
      case 2: StepWithoutHold<2>(envelopes + first, values + first, largest + first, count); break;
      case 3: StepWithoutHold<3>(envelopes + first, values + first, largest + first, count); break;
      default: StepWithoutHold<4>(envelopes + first, values + first, largest + first, count); break;
    }
  }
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
  // Envelopes whose run takes a shortcut leave the lanes to the others; runs with a non-finite
  // value take none.
  std::array<PeakEnvelope*, kMaxPeakEnvelopeLanes> withoutHold{}, inLanes{};
  std::array<const double*, kMaxPeakEnvelopeLanes> withoutHoldValues{}, inLanesValues{};
  std::array<double, kMaxPeakEnvelopeLanes> withoutHoldLargest{};
  int32_t numWithoutHold = 0;
  int32_t numInLanes = 0;
  RunSummary summary;
  for (int32_t e = 0; e < numEnvelopes && e < kMaxPeakEnvelopeLanes; ++e) {
    PeakEnvelope& env = *envelopes[e];
    // Envelopes side by side often follow the same values (a level and its held peak).
    if (e == 0 || values[e] != values[e - 1]) summary = Summarize(values[e], count);
    if (summary.finite && HoldThroughRun(env, values[e], count, summary.largest)) continue;
    if (summary.finite && FollowsWithoutHold(env)) {
      const auto k = static_cast<std::size_t>(numWithoutHold++);
      withoutHold[k] = &env;
      withoutHoldValues[k] = values[e];
      withoutHoldLargest[k] = summary.largest;
    } else {
      const auto k = static_cast<std::size_t>(numInLanes++);
      inLanes[k] = &env;
      inLanesValues[k] = values[e];
    }
  }
  if (numWithoutHold > 0)
    StepWithoutHold(withoutHold.data(), withoutHoldValues.data(), withoutHoldLargest.data(), numWithoutHold, count);
  if (numInLanes > 0) StepLanesOnPath(path, inLanes.data(), inLanesValues.data(), numInLanes, count);
}

void ProcessPeakEnvelopeLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                              int32_t count) {
  ProcessPeakEnvelopeLanes(BestVectorPath(), envelopes, values, numEnvelopes, count);
}

} // namespace ferrolith
