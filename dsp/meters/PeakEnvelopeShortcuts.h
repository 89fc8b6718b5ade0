#pragma once
// The shortcuts that give PeakEnvelope::Process's results for a run of values with less work,
// shared by the loops that step envelopes (PeakEnvelopeLanes, OutputMeterPass): a held peak whose
// hold cannot run out within the run (one maximum over the run), and an instant rise without
// hold (a shorter chain of steps). PlanEnvelopeRun sorts the envelopes of one run among them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "PeakEnvelope.h"

namespace ferrolith {

// The largest of a run's values, with whether all are finite.
struct RunSummary {
  double largest = 0.0;
  bool finite = true;
};

// Running maxima side by side, in vectors of V (two or four doubles).
template <typename V = double __attribute__((vector_size(16)))>
[[gnu::always_inline]] inline RunSummary Summarize(const double* values, int32_t count) {
  constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));
  constexpr int kStride = 4 * kWidth;
  std::array<V, 4> largest{};
  std::array<V, 4> finite{}; // x - x, which is 0 for finite x and NaN otherwise
  int32_t i = 0;
  for (; i + kStride <= count; i += kStride) {
    for (std::size_t k = 0; k < largest.size(); ++k) {
      V x;
      std::memcpy(&x, values + i + kWidth * static_cast<int32_t>(k), sizeof x);
      finite[k] += x - x;
      largest[k] = largest[k] < x ? x : largest[k];
    }
  }
  for (std::size_t k = 1; k < largest.size(); ++k) {
    largest[0] = largest[0] < largest[k] ? largest[k] : largest[0];
    finite[0] += finite[k];
  }
  RunSummary summary;
  double check = 0.0;
  for (int w = 0; w < kWidth; ++w) {
    summary.largest = std::max(summary.largest, largest[0][w]);
    check += finite[0][w];
  }
  for (; i < count; ++i) {
    check += values[i] - values[i];
    summary.largest = std::max(summary.largest, values[i]);
  }
  summary.finite = check == 0.0;
  return summary;
}

// Whether env holds a peak (with an instant rise) whose hold cannot run out within count values.
inline bool HoldOutlastsRun(const PeakEnvelope& env, int32_t count) {
  return env.state == PeakEnvelope::kHolding && env.attack == 0.0 && env.holdSamples - env.holdCount >= count;
}

// An envelope holding a peak, whose hold cannot run out within the count (finite) values: its
// level moves only where a value passes it, so the last value that does is the run's first
// occurrence of its maximum (where largest is at most the level, no value is read). Returns
// false, touching nothing, where that shortcut does not give Process's result.
inline bool HoldThroughRun(PeakEnvelope& env, const double* values, int32_t count, double largest) {
  if (!HoldOutlastsRun(env, count)) return false;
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
// its idle start: each step is then max(value, fall towards it), floored, and after any step the
// envelope is holding (count 0) if the step rose, else releasing (count 1).
inline bool FollowsWithoutHold(const PeakEnvelope& env) {
  return env.attack == 0.0 && env.release >= 0.0 && env.holdSamples == 0 &&
         ((env.state == PeakEnvelope::kHolding && env.holdCount == 0) ||
          (env.state == PeakEnvelope::kReleasing && env.holdCount == 1));
}

// One step of an envelope that FollowsWithoutHold accepts, on the level kept before the floor:
// the fall from silence needs no earlier level, so the floor's compare runs beside the fall
// rather than before it. The step is the larger of the value and its fall, and that choice is
// known before the fall is: with a release of at least 0, a fall from at least the value stays
// at or above it, and one from below stays at or below it (each rounding keeps the side). For a
// double the value is compared with the level beside the fall, which leaves the chain a
// subtraction, a product and a sum; vectors keep the maximum, one instruction, where a selection
// on their masks would cost more than it saves (on 8-wide vectors it comes out lane by lane).
// kFloorFirst: the floor as a mask on the level before one fall (for a double, a selection
// before the fall and the maximum after it, with no branch), the same operations on each lane
// in three fewer instructions and a chain two steps longer, for loops whose pace the count of
// instructions sets rather than the chain.
template <typename T, bool kFloorFirst = false>
[[gnu::always_inline]] inline T StepWithoutHold(T level, T v, T release) {
  if constexpr (std::is_same_v<T, double> && !kFloorFirst) {
    const double from = level < 1e-8 ? 0.0 : level;
    const double fallen = (from - v) * release + v;
    return v > from ? v : fallen;
  } else if constexpr (kFloorFirst) {
    const T from = level < 1e-8 ? T{} : level;
    const T fallen = (from - v) * release + v;
    return v > fallen ? v : fallen;
  } else {
    const T fallen = level < 1e-8 ? (0.0 - v) * release + v : (level - v) * release + v;
    // Written as maxpd's own selection, which takes no extra move on the chain.
    return v > fallen ? v : fallen;
  }
}

// Hands back an envelope that took the steps of StepWithoutHold through a run: levelBeforeLast
// and level are the levels kept before the floor ahead of and after the run's last value, last.
inline void FinishWithoutHold(PeakEnvelope& env, double levelBeforeLast, double level, double last, double largest) {
  const bool rise = last > (levelBeforeLast < 1e-8 ? 0.0 : levelBeforeLast);
  env.value = level < 1e-8 ? 0.0 : level;
  env.maxValue = std::max(env.maxValue, largest);
  env.state = rise ? PeakEnvelope::kHolding : PeakEnvelope::kReleasing;
  env.holdCount = rise ? 0 : 1;
}

// Envelopes of one run of values, sorted by how they are stepped: those a held peak carries
// through are done by PlanEnvelopeRun; those without hold (with each one's largest value) and
// the rest remain, in the order given, each with its values.
template <std::size_t kCapacity>
struct EnvelopeRunPlan {
  std::array<PeakEnvelope*, kCapacity> withoutHold{}, inLanes{};
  std::array<const double*, kCapacity> withoutHoldValues{}, inLanesValues{};
  std::array<double, kCapacity> withoutHoldLargest{};
  int32_t numWithoutHold = 0;
  int32_t numInLanes = 0;
};

// Summaries of the first count envelopes' runs, taken where their values were gathered.
struct KnownRunSummaries {
  const RunSummary* summaries = nullptr;
  int32_t count = 0;
};

// Runs with a non-finite value take no shortcut. V: the vectors that summarize the runs not known.
template <std::size_t kCapacity, typename V = double __attribute__((vector_size(16)))>
[[gnu::always_inline]] inline void PlanEnvelopeRun(PeakEnvelope* const* envelopes, const double* const* values,
                                                   int32_t numEnvelopes, int32_t count,
                                                   EnvelopeRunPlan<kCapacity>& plan, KnownRunSummaries known = {}) {
  plan.numWithoutHold = 0;
  plan.numInLanes = 0;
  RunSummary summary;
  for (int32_t e = 0; e < numEnvelopes && e < static_cast<int32_t>(kCapacity); ++e) {
    PeakEnvelope& env = *envelopes[e];
    // Envelopes side by side often follow the same values (a level and its held peak).
    if (e < known.count) summary = known.summaries[e];
    else if (e == 0 || values[e] != values[e - 1]) summary = Summarize<V>(values[e], count);
    if (summary.finite && HoldThroughRun(env, values[e], count, summary.largest)) continue;
    if (summary.finite && FollowsWithoutHold(env)) {
      const auto k = static_cast<std::size_t>(plan.numWithoutHold++);
      plan.withoutHold[k] = &env;
      plan.withoutHoldValues[k] = values[e];
      plan.withoutHoldLargest[k] = summary.largest;
    } else {
      const auto k = static_cast<std::size_t>(plan.numInLanes++);
      plan.inLanes[k] = &env;
      plan.inLanesValues[k] = values[e];
    }
  }
}

} // namespace ferrolith
