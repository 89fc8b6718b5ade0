// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"
// The always_inline after two lambdas' parameters is kept as GCC builds the pass with it (the
// __attribute__ spelling builds other code); Clang takes it for the lambda type's and ignores it.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wignored-attributes"
#endif

#include "OutputMeterPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

#include "LoudnessMeterSteps.h"
#include "PeakEnvelopeLaneSteps.h"
#include "PeakEnvelopeShortcuts.h"
#include "QuadColumns.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

struct Samples {
  const double* dryL;
  const double* dryR;
  const double* wetL;
  const double* wetR;
  int32_t count;
};

// Running maxima of non-negative values, NaN never taken: the same whatever the order.
[[gnu::always_inline]] inline double Larger(double a, double b) { return a < b ? b : a; }

// The pass with the four envelopes in the lanes of V (as many vectors as that takes) and the
// four loudness channels in the lanes of W (one meter per vector when W is a pair).
template <typename V, typename W>
[[gnu::always_inline]] inline void Pass(const OutputMeters& m, const Samples& s, bool measuring) {
  constexpr int kEnvelopeWidth = static_cast<int>(sizeof(V) / sizeof(double));
  constexpr int kEnvelopeGroups = 4 / kEnvelopeWidth;
  constexpr int kLoudnessWidth = static_cast<int>(sizeof(W) / sizeof(double));
  constexpr int kLoudnessGroups = 4 / kLoudnessWidth;
  using Envelopes = PeakEnvelopeLaneSteps<V, kEnvelopeGroups>;
  Envelopes envelopes;
  envelopes.Load(m.levels.data(), 4);
  LoudnessMeter& in = *m.loudnessIn;
  LoudnessMeter& out = *m.loudnessOut;
  const std::array<KWeightingSection*, 4> shelves{&in.shelfLeft, &in.shelfRight, &out.shelfLeft, &out.shelfRight};
  const std::array<KWeightingSection*, 4> highPasses{&in.highPassLeft, &in.highPassRight, &out.highPassLeft,
                                                     &out.highPassRight};
  auto group = [](const std::array<KWeightingSection*, 4>& all, int g) [[gnu::always_inline]] {
    std::array<KWeightingSection*, kLoudnessWidth> some{};
    for (int c = 0; c < kLoudnessWidth; ++c)
      some[static_cast<std::size_t>(c)] = all[static_cast<std::size_t>(g * kLoudnessWidth + c)];
    return some;
  };
  KWeightingLanes<W, kLoudnessWidth> shelf[kLoudnessGroups];
  KWeightingLanes<W, kLoudnessWidth> highPass[kLoudnessGroups];
  for (int g = 0; g < kLoudnessGroups; ++g) {
    shelf[g].Load(group(shelves, g));
    highPass[g].Load(group(highPasses, g));
  }
  MomentaryWindowRun inWindow(in, measuring);
  MomentaryWindowRun outWindow(out, measuring);
  double peakIn = *m.peakIn;
  double peakOut = *m.peakOut;
  // The windows' rings are written in the loop; the samples are never among them.
  const double* __restrict dryL = s.dryL;
  const double* __restrict dryR = s.dryR;
  const double* __restrict wetL = s.wetL;
  const double* __restrict wetR = s.wetR;
  const int32_t count = s.count;
  // Every meter's steps for sample i; Plain when both windows take the step without checks.
  using Plain = MomentaryWindowRun::Plain;
  auto step = [&](int32_t i, auto plain, Plain& inPlain, Plain& outPlain) [[gnu::always_inline]] {
    const double dL = dryL[i];
    const double dR = dryR[i];
    const double wL = wetL[i];
    const double wR = wetR[i];
    const double aL = std::fabs(wL);
    const double aR = std::fabs(wR);
    peakIn = Larger(Larger(peakIn, std::fabs(dL)), std::fabs(dR));
    peakOut = Larger(Larger(peakOut, aL), aR);
    const double level[4] = {aL, aL, aR, aR};
    for (int g = 0; g < kEnvelopeGroups; ++g) {
      V v{};
      for (int w = 0; w < kEnvelopeWidth; ++w) v[w] = level[g * kEnvelopeWidth + w];
      envelopes.Step(g, v);
    }
    const double channels[4] = {dL, dR, wL, wR};
    double power[kLoudnessGroups][kLoudnessWidth];
    for (int g = 0; g < kLoudnessGroups; ++g) {
      W k{};
      for (int c = 0; c < kLoudnessWidth; ++c) k[c] = channels[g * kLoudnessWidth + c];
      shelf[g].Process(k);
      highPass[g].Process(k);
      for (int c = 0; c < kLoudnessWidth; ++c) power[g][c] = k[c];
    }
    const double* p = &power[0][0];
    if constexpr (decltype(plain)::value) {
      inPlain.Add(p[0] * p[0] + p[1] * p[1]);
      outPlain.Add(p[2] * p[2] + p[3] * p[3]);
    } else {
      inWindow.Add(p[0] * p[0] + p[1] * p[1]);
      outWindow.Add(p[2] * p[2] + p[3] * p[3]);
    }
  };
  for (int32_t i = 0; i < count;) {
    const int32_t plain = std::min({count - i, inWindow.PlainSteps(), outWindow.PlainSteps()});
    if (plain <= 0) {
      Plain unused{};
      step(i++, std::false_type{}, unused, unused);
      continue;
    }
    Plain inPlain = inWindow.BeginPlain();
    Plain outPlain = outWindow.BeginPlain();
    for (const int32_t end = i + plain; i < end; ++i) step(i, std::true_type{}, inPlain, outPlain);
    inWindow.EndPlain(inPlain, plain);
    outWindow.EndPlain(outPlain, plain);
  }
  *m.peakIn = peakIn;
  *m.peakOut = peakOut;
  envelopes.Store(m.levels.data(), 4);
  for (int g = 0; g < kLoudnessGroups; ++g) {
    shelf[g].Store(group(shelves, g));
    highPass[g].Store(group(highPasses, g));
  }
  inWindow.Finish();
  outWindow.Finish();
}

using Bits = int64_t __attribute__((vector_size(32)));

// The quad pass works through runs of this many samples, gathered first: each run's planning and
// gathering has a part that does not grow with the run, which longer runs share out, and the
// gathered run (some 18 KB with the envelopes' values) still sits in the first-level cache. The
// engine's runs are longer (a whole common host block), so that the pass's own setting up, and
// its states' loading and storing, come once per block.
constexpr int32_t kGathered = 128;
// Where the steps gather as they go, the samples gathered before the steps reach them: a multiple
// of the four gathered at once.
constexpr int32_t kGatherAhead = 8;

// |x| lane by lane, the sign bit cleared as std::fabs does (NaN stays NaN).
[[gnu::always_inline]] inline Quad Magnitude(Quad x) {
  return reinterpret_cast<Quad>(reinterpret_cast<Bits>(x) & ~reinterpret_cast<Bits>(Quad{-0.0, -0.0, -0.0, -0.0}));
}

// max(0, x) lane by lane, std::max's own selection (0 for NaN).
[[gnu::always_inline]] inline Pair AtLeastZero(Pair x) { return _mm_max_pd(x, _mm_setzero_pd()); }

// Four runs of values turned into one quad per value, lane l from values[l]; the quads stride
// quads apart.
[[gnu::always_inline]] inline void Interleave(const std::array<const double*, 4>& values, int32_t n, Quad* quads,
                                              int32_t stride = 1) {
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    // Four values of each run, turned into four values of all runs.
    std::array<Quad, 4> rows;
    std::memcpy(&rows[0], values[0] + j, sizeof(Quad));
    std::memcpy(&rows[1], values[1] + j, sizeof(Quad));
    std::memcpy(&rows[2], values[2] + j, sizeof(Quad));
    std::memcpy(&rows[3], values[3] + j, sizeof(Quad));
    const std::array<Quad, 4> columns = QuadColumns(rows);
    quads[j * stride] = columns[0];
    quads[(j + 1) * stride] = columns[1];
    quads[(j + 2) * stride] = columns[2];
    quads[(j + 3) * stride] = columns[3];
  }
  for (; j < n; ++j) quads[j * stride] = Quad{values[0][j], values[1][j], values[2][j], values[3][j]};
}

// The four runs, each from value first on.
[[gnu::always_inline]] inline std::array<const double*, 4> RunsFrom(const std::array<const double*, 4>& runs,
                                                                    int32_t first) {
  return {runs[0] + first, runs[1] + first, runs[2] + first, runs[3] + first};
}

// The quad pass's samples, gathered ahead of the steps that depend on the previous sample: the
// four channels of each sample side by side, and the output's levels as the envelopes take them.
struct GatheredRun {
  // {dry left, dry right, wet left, wet right} per sample.
  Quad channels[kGathered];
  // |wet left| and |wet right|, and the summaries of their runs, as Summarize gives them.
  double levelL[kGathered];
  double levelR[kGathered];
  std::array<RunSummary, 2> levelSummaries;

  // Where the channels are gathered from, from the run's first sample on; how many samples the run has.
  std::array<const double*, 4> sources{};
  int32_t length = 0;

  // Fills n <= kGathered samples from i (the channels' first ahead of them; GatherAhead the
  // rest) and raises the peaks of the four channels, four samples apart in each quad's lanes, to
  // their magnitudes: running maxima, NaN never taken, which are the same whatever the order.
  // Each channel is read along its run for those, so that no lane is taken out of the gathered
  // quads. The output's levels are summarized on the way: the largest of the run (which then
  // raises the peaks) and x - x added up, 0 only where all are finite.
  [[gnu::always_inline]] void Fill(const Samples& s, int32_t i, int32_t n, int32_t ahead, std::array<Quad, 4>& peaks) {
    sources = {s.dryL + i, s.dryR + i, s.wetL + i, s.wetR + i};
    const std::array<const double*, 4> from = sources;
    length = n;
    Interleave(from, std::min(n, ahead), channels);
    std::array<double*, 4> to{nullptr, nullptr, levelL, levelR};
    std::array<Quad, 2> largest{};
    std::array<Quad, 2> finite{};
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
      for (std::size_t c = 0; c < 4; ++c) {
        Quad x;
        std::memcpy(&x, from[c] + j, sizeof x);
        const Quad magnitude = Magnitude(x);
        if (c < 2) {
          peaks[c] = peaks[c] < magnitude ? magnitude : peaks[c];
          continue;
        }
        std::memcpy(to[c] + j, &magnitude, sizeof magnitude);
        largest[c - 2] = largest[c - 2] < magnitude ? magnitude : largest[c - 2];
        finite[c - 2] += magnitude - magnitude;
      }
    }
    for (std::size_t l = 0; l < 2; ++l) {
      peaks[l + 2] = peaks[l + 2] < largest[l] ? largest[l] : peaks[l + 2];
      RunSummary& summary = levelSummaries[l];
      summary.largest = 0.0;
      double check = 0.0;
      for (int w = 0; w < 4; ++w) {
        summary.largest = std::max(summary.largest, largest[l][w]);
        check += finite[l][w];
      }
      for (int32_t k = j; k < n; ++k) {
        const double magnitude = std::fabs(from[l + 2][k]);
        check += magnitude - magnitude;
        summary.largest = std::max(summary.largest, magnitude);
      }
      summary.finite = check == 0.0;
    }
    for (; j < n; ++j) {
      for (std::size_t c = 0; c < 4; ++c) {
        const double magnitude = std::fabs(from[c][j]);
        peaks[c][0] = Larger(peaks[c][0], magnitude);
        if (c >= 2) to[c][j] = magnitude;
      }
    }
  }

  // Before the step for sample j: as EnvelopeRun::GatherAhead, the channels of the samples
  // kGatherAhead further on.
  [[gnu::always_inline]] void GatherAhead(int32_t j) {
    const int32_t first = j + kGatherAhead;
    if ((j & 3) == 0 && first < length)
      Interleave(RunsFrom(sources, first), std::min<int32_t>(4, length - first), channels + first);
  }
};

// Every envelope of the pass: the output's four, then the followers.
constexpr std::size_t kPassEnvelopes = 4 + kMaxPeakEnvelopeLanes;
// Envelopes without hold in up to this many lanes (two quads; a fifth alone, with four in one
// quad, is stepped as a double), the others in one quad of full steps; any more take their own
// pass over the run.
constexpr int kWithoutHoldLanes = 8;

// The state the envelopes of a run step on. The levels without hold are kept lane by lane here
// and copied into the loop that steps them, in the vectors it steps them in, so that they stay in
// registers there.
struct EnvelopeSteps {
  // Envelopes without hold: levels kept before the floor (ahead of the run's last value, and
  // now) and releases.
  alignas(64) double level[kWithoutHoldLanes];
  alignas(64) double levelBeforeLast[kWithoutHoldLanes];
  alignas(64) double release[kWithoutHoldLanes];
  // The values of a fifth envelope stepped as a double after the quad of four, if any.
  const double* tailValues = nullptr;
  // Envelopes of full steps.
  PeakEnvelopeLaneSteps<Quad, 1> lanes;
};

// The steps of a run's envelopes with those without hold in kGroups quads (a fifth as a double
// after them, if kTail; lanes of full steps, if kLanes), with their states in registers;
// kFloorFirst as StepWithoutHold takes it.
template <int kGroups, bool kLanes, bool kTail, bool kFloorFirst>
struct EnvelopeStepsIn {
  static constexpr int kWidth = 4;
  static constexpr int kTailLane = kGroups * kWidth;
  Quad level[kGroups > 0 ? kGroups : 1];
  Quad levelBeforeLast[kGroups > 0 ? kGroups : 1];
  Quad release[kGroups > 0 ? kGroups : 1];
  double tailLevel = 0.0;
  double tailLevelBeforeLast = 0.0;
  double tailRelease = 0.0;
  const double* tailValues = nullptr;
  PeakEnvelopeLaneSteps<Quad, 1> lanes;

  // Only the parts a run with these groups steps on: a copy of the whole would cost more than the
  // steps of a short run.
  [[gnu::always_inline]] void Take(const EnvelopeSteps& from) {
    for (int g = 0; g < kGroups; ++g) {
      std::memcpy(&level[g], from.level + g * kWidth, sizeof(Quad));
      std::memcpy(&levelBeforeLast[g], from.levelBeforeLast + g * kWidth, sizeof(Quad));
      std::memcpy(&release[g], from.release + g * kWidth, sizeof(Quad));
    }
    if constexpr (kTail) {
      tailLevel = from.level[kTailLane];
      tailLevelBeforeLast = from.levelBeforeLast[kTailLane];
      tailRelease = from.release[kTailLane];
      tailValues = from.tailValues;
    }
    if constexpr (kLanes) lanes = from.lanes;
  }
  [[gnu::always_inline]] void Give(EnvelopeSteps& to) const {
    for (int g = 0; g < kGroups; ++g) {
      std::memcpy(to.level + g * kWidth, &level[g], sizeof(Quad));
      std::memcpy(to.levelBeforeLast + g * kWidth, &levelBeforeLast[g], sizeof(Quad));
    }
    if constexpr (kTail) {
      to.level[kTailLane] = tailLevel;
      to.levelBeforeLast[kTailLane] = tailLevelBeforeLast;
    }
    if constexpr (kLanes) to.lanes = lanes;
  }

  // Every envelope's step for value j of the run: withoutHoldValues[j] holds one value per lane.
  // kLast: the run's last value, before which the levels are kept for FinishWithoutHold (kept
  // before every value, they would take a store each step).
  template <bool kLast>
  [[gnu::always_inline]] void Step(const double (*withoutHoldValues)[kWithoutHoldLanes], const Quad* laneValues,
                                   int32_t j) {
    for (int g = 0; g < kGroups; ++g) {
      Quad v;
      std::memcpy(&v, withoutHoldValues[j] + g * kWidth, sizeof(Quad));
      if constexpr (kLast) levelBeforeLast[g] = level[g];
      level[g] = StepWithoutHold<Quad, kFloorFirst>(level[g], v, release[g]);
    }
    if constexpr (kTail) {
      if constexpr (kLast) tailLevelBeforeLast = tailLevel;
      tailLevel = StepWithoutHold<double, kFloorFirst>(tailLevel, tailValues[j], tailRelease);
    }
    if constexpr (kLanes) lanes.Step(0, laneValues[j]);
  }
};

// The envelopes of one gathered run, in the lanes of the vectors that step them.
struct EnvelopeRun {
  EnvelopeRunPlan<kPassEnvelopes> plan;
  EnvelopeSteps steps;
  // The values of the envelopes without hold, one lane each per value, and of those of full
  // steps, quad by quad.
  alignas(64) double withoutHoldValues[kGathered][kWithoutHoldLanes];
  Quad laneValues[kGathered];
  int32_t withoutHold = 0; // envelopes without hold in lanes
  bool tail = false;       // the fifth of them stepped on its own
  int32_t numInLanes = 0;
  // Where the vectors' values are gathered from: per quad of lanes, the runs of its four lanes.
  int32_t length = 0;
  int32_t withoutHoldQuads = 0;
  std::array<std::array<const double*, 4>, kWithoutHoldLanes / 4> withoutHoldSources{};
  std::array<const double*, 4> laneSources{};

  // Gathers count values from value first.
  [[gnu::always_inline]] void Gather(int32_t first, int32_t count) {
    auto* quads = reinterpret_cast<Quad*>(&withoutHoldValues[first][0]);
    for (int32_t q = 0; q < withoutHoldQuads; ++q)
      Interleave(RunsFrom(withoutHoldSources[static_cast<std::size_t>(q)], first), count, quads + q,
                 kWithoutHoldLanes / 4);
    if (numInLanes > 0) Interleave(RunsFrom(laneSources, first), count, laneValues + first);
  }

  // The runs of values for lanes first to first + 3; lanes past the envelopes there are repeat
  // envelope 0, and are never stored.
  static std::array<const double*, 4> LaneValues(const std::array<const double*, kPassEnvelopes>& values, int32_t first,
                                                 int32_t available) {
    std::array<const double*, 4> lanes{};
    for (int32_t l = 0; l < 4; ++l)
      lanes[static_cast<std::size_t>(l)] = values[static_cast<std::size_t>(first + l < available ? first + l : 0)];
    return lanes;
  }

  // Plans the run of n values and gathers the first ahead of them that the vectors step;
  // GatherAhead gathers the rest while they step. Envelopes the vectors have no room for are
  // stepped through the run here.
  [[gnu::always_inline]] void Begin(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                                    int32_t n, KnownRunSummaries known, int32_t ahead) {
    PlanEnvelopeRun<kPassEnvelopes, Quad>(envelopes, values, numEnvelopes, n, plan, known);
    length = n;
    withoutHold = std::min<int32_t>(plan.numWithoutHold, kWithoutHoldLanes);
    withoutHoldQuads = 0;
    tail = false;
    if (withoutHold > 0) {
      const int32_t filled = (withoutHold + 3) / 4 * 4;
      for (int32_t l = 0; l < filled; ++l) {
        const PeakEnvelope& env = *plan.withoutHold[static_cast<std::size_t>(l < withoutHold ? l : 0)];
        steps.level[l] = env.value;
        steps.levelBeforeLast[l] = env.value;
        steps.release[l] = env.release;
      }
      withoutHoldQuads = filled / 4;
      // The common five (the output's two levels, the stage's three): a second quad would step,
      // and gather, three lanes for nothing.
      tail = withoutHold == 5;
      if (tail) {
        withoutHoldQuads = 1;
        steps.tailValues = plan.withoutHoldValues[4];
      }
      for (int32_t q = 0; q < withoutHoldQuads; ++q)
        withoutHoldSources[static_cast<std::size_t>(q)] = LaneValues(plan.withoutHoldValues, 4 * q, withoutHold);
    }
    if (plan.numWithoutHold > withoutHold)
      ProcessPeakEnvelopeLanes(VectorPath::kAvx2, plan.withoutHold.data() + withoutHold,
                               plan.withoutHoldValues.data() + withoutHold, plan.numWithoutHold - withoutHold, n);
    numInLanes = std::min<int32_t>(plan.numInLanes, 4);
    if (numInLanes > 0) {
      steps.lanes.Load(plan.inLanes.data(), numInLanes);
      laneSources = LaneValues(plan.inLanesValues, 0, numInLanes);
    }
    if (plan.numInLanes > numInLanes)
      ProcessPeakEnvelopeLanes(VectorPath::kAvx2, plan.inLanes.data() + numInLanes,
                               plan.inLanesValues.data() + numInLanes, plan.numInLanes - numInLanes, n);
    Gather(0, std::min(n, ahead));
  }

  // Before the step for value j: the values kGatherAhead further on are gathered, four at a time
  // (PassInVectors says where).
  [[gnu::always_inline]] void GatherAhead(int32_t j) {
    const int32_t from = j + kGatherAhead;
    if ((j & 3) == 0 && from < length) Gather(from, std::min<int32_t>(4, length - from));
  }

  // Hands the envelopes of the vectors back after the run's n values.
  [[gnu::always_inline]] void End(int32_t n) {
    for (int32_t e = 0; e < withoutHold; ++e) {
      const auto k = static_cast<std::size_t>(e);
      FinishWithoutHold(*plan.withoutHold[k], steps.levelBeforeLast[e], steps.level[e],
                        plan.withoutHoldValues[k][n - 1], plan.withoutHoldLargest[k]);
    }
    if (numInLanes > 0) steps.lanes.Store(plan.inLanes.data(), numInLanes);
  }
};

// Both momentary windows through the powers of count samples, which step(w) gives for sample
// w, in order.
template <typename Step>
[[gnu::always_inline]] inline void StepWindows(int32_t count, Step&& step, MomentaryWindowRun& inWindow,
                                               MomentaryWindowRun& outWindow) {
  for (int32_t j = 0; j < count;) {
    const int32_t plain = std::min({count - j, inWindow.PlainSteps(), outWindow.PlainSteps()});
    if (plain <= 0) {
      const Pair power = step(j++);
      inWindow.Add(power[0]);
      outWindow.Add(power[1]);
      continue;
    }
    // Plain steps of both windows in the lanes of a pair: Plain::Add lane by lane.
    MomentaryWindowRun::Plain inPlain = inWindow.BeginPlain();
    MomentaryWindowRun::Plain outPlain = outWindow.BeginPlain();
    double* const __restrict inRing = inPlain.ring + inPlain.position;
    double* const __restrict outRing = outPlain.ring + outPlain.position;
    Pair sum = {inPlain.sum, outPlain.sum};
    // Two steps a turn: the states the filters shift from one step to the next then need fewer
    // moves between registers.
#pragma GCC unroll 2
    for (int32_t p = 0; p < plain; ++p) {
      const Pair power = step(j + p);
      const Pair outgoing = {inRing[p], outRing[p]};
      inRing[p] = power[0];
      outRing[p] = power[1];
      sum = AtLeastZero(sum + power - outgoing);
    }
    j += plain;
    inPlain.sum = sum[0];
    outPlain.sum = sum[1];
    inPlain.position += plain;
    outPlain.position += plain;
    inWindow.EndPlain(inPlain, plain);
    outWindow.EndPlain(outPlain, plain);
  }
}

// The powers of the input and the output from the K-weighted quad of a sample: left² + right² of
// each meter, added in that order as the scalar steps do. The squares' halves are paired up
// before the one addition, which then takes a pair: on cores that split quads in two, a quad's
// addition and shuffles would cost twice.
[[gnu::always_inline]] inline Pair Powers(Quad k) {
  const Quad squares = k * k;
  Pair input;
  Pair output;
  std::memcpy(&input, &squares, sizeof input);
  std::memcpy(&output, reinterpret_cast<const char*>(&squares) + sizeof input, sizeof output);
  return __builtin_shufflevector(input, output, 0, 2) + __builtin_shufflevector(input, output, 1, 3);
}

// The pass's steps through one gathered run: the envelopes as planned (those without hold in
// kGroups quads, and a fifth alone if kTail), the K-weighting and both momentary windows;
// kGatherAsTheyGo: the run's samples and values gathered beside the steps, a few ahead.
template <int kGroups, bool kLanes, bool kGatherAsTheyGo, bool kTail>
[[gnu::always_inline]] inline void StepRun(GatheredRun& run, int32_t n, EnvelopeRun& envelopes,
                                           KWeightingLanes<Quad, 4>& shelf, KWeightingLanes<Quad, 4>& highPass,
                                           MomentaryWindowRun& inWindow, MomentaryWindowRun& outWindow) {
  // Gathered first (the AVX2 build), the steps' count rather than the envelopes' chains sets the
  // pace: there the levels without hold take the floor first, in fewer instructions.
  EnvelopeStepsIn<kGroups, kLanes, kTail, !kGatherAsTheyGo> steps;
  steps.Take(envelopes.steps);
  // Every meter's steps but the windows' for one gathered sample: the K-weighted powers of the
  // input and the output.
  auto step = [&](int32_t j, auto last) __attribute__((always_inline)) {
    if constexpr (kGatherAsTheyGo) {
      envelopes.GatherAhead(j);
      run.GatherAhead(j);
    }
    steps.template Step<decltype(last)::value>(envelopes.withoutHoldValues, envelopes.laneValues, j);
    Quad k = run.channels[j];
    shelf.Process(k);
    highPass.Process(k);
    return Powers(k);
  };
  StepWindows(
      n - 1, [&](int32_t j) __attribute__((always_inline)) { return step(j, std::false_type{}); }, inWindow, outWindow);
  StepWindows(
      1, [&](int32_t) __attribute__((always_inline)) { return step(n - 1, std::true_type{}); }, inWindow, outWindow);
  steps.Give(envelopes.steps);
}

// The pass with the four channels of both loudness meters in one quad of K-weighting states, the
// envelopes in quads as each run allows (EnvelopeRun) and both momentary windows in a pair.
// kGatherAsTheyGo: gathering beside the steps, which wait on their own previous results, takes
// it off the time they take where there are registers enough to hold both (AVX-512's 32); with
// 16 the whole run is gathered first.
template <bool kGatherAsTheyGo>
[[gnu::always_inline]] inline void PassInVectors(const OutputMeters& m, const Samples& s, bool measuring) {
  LoudnessMeter& in = *m.loudnessIn;
  LoudnessMeter& out = *m.loudnessOut;
  const std::array<KWeightingSection*, 4> shelves{&in.shelfLeft, &in.shelfRight, &out.shelfLeft, &out.shelfRight};
  const std::array<KWeightingSection*, 4> highPasses{&in.highPassLeft, &in.highPassRight, &out.highPassLeft,
                                                     &out.highPassRight};
  KWeightingLanes<Quad, 4> shelf(shelves);
  KWeightingLanes<Quad, 4> highPass(highPasses);
  MomentaryWindowRun inWindow(in, measuring);
  MomentaryWindowRun outWindow(out, measuring);
  // Dry left, dry right, wet left, wet right.
  std::array<Quad, 4> peaks{Quad{} + *m.peakIn, Quad{} + *m.peakIn, Quad{} + *m.peakOut, Quad{} + *m.peakOut};
  const int32_t numEnvelopes = 4 + std::clamp<int32_t>(m.numFollowers, 0, kMaxPeakEnvelopeLanes);
  std::array<PeakEnvelope*, kPassEnvelopes> envelopes{};
  std::copy(m.levels.begin(), m.levels.end(), envelopes.begin());
  std::copy_n(m.followers.begin(), numEnvelopes - 4, envelopes.begin() + 4);
  GatheredRun run;
  EnvelopeRun envelopeRun;
  for (int32_t i = 0; i < s.count; i += kGathered) {
    const int32_t n = std::min(kGathered, s.count - i);
    const int32_t ahead = kGatherAsTheyGo && n >= 4 ? kGatherAhead : n;
    run.Fill(s, i, n, ahead, peaks);
    std::array<const double*, kPassEnvelopes> values{run.levelL, run.levelL, run.levelR, run.levelR};
    for (int32_t f = 4; f < numEnvelopes; ++f)
      values[static_cast<std::size_t>(f)] = m.followerValues[static_cast<std::size_t>(f - 4)] + i;
    // The output's four envelopes follow the levels Fill summarized.
    const std::array<RunSummary, 4> known{run.levelSummaries[0], run.levelSummaries[0], run.levelSummaries[1],
                                          run.levelSummaries[1]};
    envelopeRun.Begin(envelopes.data(), values.data(), numEnvelopes, n, KnownRunSummaries{known.data(), 4}, ahead);
    auto stepRun = [&](auto groups, auto lanes, auto tail) __attribute__((always_inline)) {
      StepRun<decltype(groups)::value, decltype(lanes)::value, kGatherAsTheyGo, decltype(tail)::value>(
          run, n, envelopeRun, shelf, highPass, inWindow, outWindow);
    };
    auto withLanes = [&](auto groups, auto tail) __attribute__((always_inline)) {
      if (envelopeRun.numInLanes > 0) stepRun(groups, std::true_type{}, tail);
      else stepRun(groups, std::false_type{}, tail);
    };
    using None = std::integral_constant<int, 0>;
    using One = std::integral_constant<int, 1>;
    using Two = std::integral_constant<int, 2>;
    if (envelopeRun.withoutHold == 0) withLanes(None{}, std::false_type{});
    else if (envelopeRun.withoutHold <= 4) withLanes(One{}, std::false_type{});
    else if (envelopeRun.tail) withLanes(One{}, std::true_type{});
    else withLanes(Two{}, std::false_type{});
    envelopeRun.End(n);
  }
  auto largest = [&peaks](std::size_t c) {
    return Larger(Larger(peaks[c][0], peaks[c][1]), Larger(peaks[c][2], peaks[c][3]));
  };
  *m.peakIn = Larger(largest(0), largest(1));
  *m.peakOut = Larger(largest(2), largest(3));
  shelf.Store(shelves);
  highPass.Store(highPasses);
  inWindow.Finish();
  outWindow.Finish();
}

// The followers on their own, for the passes that step only the output's envelopes.
void StepFollowers(VectorPath path, const OutputMeters& m, int32_t count) {
  const int32_t followers = std::clamp<int32_t>(m.numFollowers, 0, kMaxPeakEnvelopeLanes);
  if (followers > 0) ProcessPeakEnvelopeLanes(path, m.followers.data(), m.followerValues.data(), followers, count);
}

void PortableAlone(const OutputMeters& m, const Samples& s, bool measuring) {
  for (int32_t i = 0; i < s.count; ++i) {
    *m.peakIn = Larger(Larger(*m.peakIn, std::fabs(s.dryL[i])), std::fabs(s.dryR[i]));
    *m.peakOut = Larger(Larger(*m.peakOut, std::fabs(s.wetL[i])), std::fabs(s.wetR[i]));
    const double level[4] = {std::fabs(s.wetL[i]), std::fabs(s.wetL[i]), std::fabs(s.wetR[i]), std::fabs(s.wetR[i])};
    for (std::size_t e = 0; e < 4; ++e) m.levels[e]->Process(level[e]);
  }
  ProcessLoudnessBlock(*m.loudnessIn, measuring, s.dryL, s.dryR, s.count);
  ProcessLoudnessBlock(*m.loudnessOut, measuring, s.wetL, s.wetR, s.count);
  StepFollowers(VectorPath::kPortable, m, s.count);
}

void PassPortable(const OutputMeters& m, const Samples& s, bool measuring) {
  Pass<Pair, Pair>(m, s, measuring);
  StepFollowers(VectorPath::kPortable, m, s.count);
}

__attribute__((target("avx2"))) void PassAvx2(const OutputMeters& m, const Samples& s, bool measuring) {
  PassInVectors<false>(m, s, measuring);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void PassAvx512(const OutputMeters& m, const Samples& s,
                                                                     bool measuring) {
  PassInVectors<true>(m, s, measuring);
}

} // namespace

void MeterOutputPass(VectorPath path, const OutputMeters& meters, const double* dryL, const double* dryR,
                     const double* wetL, const double* wetR, int32_t count, bool measuring) {
  if (count <= 0) return;
  if (meters.loudnessIn->momentary.length <= 0 || meters.loudnessOut->momentary.length <= 0 ||
      meters.loudnessIn == meters.loudnessOut) {
    // Meters not prepared (or one twice): each on its own, where ProcessLoudnessBlock checks.
    PortableAlone(meters, Samples{dryL, dryR, wetL, wetR, count}, measuring);
    return;
  }
  const Samples samples{dryL, dryR, wetL, wetR, count};
  switch (path) {
    // The same quads on both; the AVX-512 build gathers beside the steps.
    case VectorPath::kAvx512: PassAvx512(meters, samples, measuring); break;
    case VectorPath::kAvx2: PassAvx2(meters, samples, measuring); break;
    case VectorPath::kPortable: PassPortable(meters, samples, measuring); break;
  }
}

void MeterOutputPass(const OutputMeters& meters, const double* dryL, const double* dryR, const double* wetL,
                     const double* wetR, int32_t count, bool measuring) {
  MeterOutputPass(BestVectorPath(), meters, dryL, dryR, wetL, wetR, count, measuring);
}

} // namespace ferrolith
