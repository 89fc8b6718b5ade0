// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "OutputMeterPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

#include "LoudnessMeterSteps.h"
#include "PeakEnvelopeLaneSteps.h"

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

// The quad pass works through runs of this many samples, gathered first.
constexpr int32_t kGathered = 64;

// |x| lane by lane, the sign bit cleared as std::fabs does (NaN stays NaN).
[[gnu::always_inline]] inline Quad Magnitude(Quad x) {
  return reinterpret_cast<Quad>(reinterpret_cast<Bits>(x) & ~reinterpret_cast<Bits>(Quad{-0.0, -0.0, -0.0, -0.0}));
}

// max(0, x) lane by lane, std::max's own selection (0 for NaN).
[[gnu::always_inline]] inline Pair AtLeastZero(Pair x) { return _mm_max_pd(x, _mm_setzero_pd()); }

// The quad pass's samples, gathered ahead of the steps that depend on the previous sample: the
// four channels of each sample side by side, and the output's levels as the envelopes take them.
struct GatheredRun {
  // {dry left, dry right, wet left, wet right} per sample, and {|wet left|, |wet left|,
  // |wet right|, |wet right|}.
  Quad channels[kGathered];
  Quad levels[kGathered];

  // Fills n <= kGathered samples from i and raises peaks {in, in, out, out} to their magnitudes.
  [[gnu::always_inline]] void Fill(const Samples& s, int32_t i, int32_t n, Quad& peaks) {
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
      // Four samples of each channel, turned into four samples of all channels.
      Quad a, b, c, d;
      std::memcpy(&a, s.dryL + i + j, sizeof(Quad));
      std::memcpy(&b, s.dryR + i + j, sizeof(Quad));
      std::memcpy(&c, s.wetL + i + j, sizeof(Quad));
      std::memcpy(&d, s.wetR + i + j, sizeof(Quad));
      const Quad abLow = __builtin_shufflevector(a, b, 0, 4, 2, 6);
      const Quad abHigh = __builtin_shufflevector(a, b, 1, 5, 3, 7);
      const Quad cdLow = __builtin_shufflevector(c, d, 0, 4, 2, 6);
      const Quad cdHigh = __builtin_shufflevector(c, d, 1, 5, 3, 7);
      channels[j] = __builtin_shufflevector(abLow, cdLow, 0, 1, 4, 5);
      channels[j + 1] = __builtin_shufflevector(abHigh, cdHigh, 0, 1, 4, 5);
      channels[j + 2] = __builtin_shufflevector(abLow, cdLow, 2, 3, 6, 7);
      channels[j + 3] = __builtin_shufflevector(abHigh, cdHigh, 2, 3, 6, 7);
    }
    for (; j < n; ++j) channels[j] = Quad{s.dryL[i + j], s.dryR[i + j], s.wetL[i + j], s.wetR[i + j]};
    for (j = 0; j < n; ++j) {
      const Quad magnitude = Magnitude(channels[j]);
      // Running maxima, NaN never taken: the same whatever the order.
      peaks = peaks < magnitude ? magnitude : peaks;
      levels[j] = __builtin_shufflevector(magnitude, magnitude, 2, 2, 3, 3);
    }
  }
};

// The pass with the four channels of both loudness meters in one quad of K-weighting states, the
// four output envelopes in another and both momentary windows in a pair.
[[gnu::always_inline]] inline void PassInQuads(const OutputMeters& m, const Samples& s, bool measuring) {
  PeakEnvelopeLaneSteps<Quad, 1> envelopes;
  envelopes.Load(m.levels.data(), 4);
  LoudnessMeter& in = *m.loudnessIn;
  LoudnessMeter& out = *m.loudnessOut;
  const std::array<KWeightingSection*, 4> shelves{&in.shelfLeft, &in.shelfRight, &out.shelfLeft, &out.shelfRight};
  const std::array<KWeightingSection*, 4> highPasses{&in.highPassLeft, &in.highPassRight, &out.highPassLeft,
                                                     &out.highPassRight};
  KWeightingLanes<Quad, 4> shelf(shelves);
  KWeightingLanes<Quad, 4> highPass(highPasses);
  MomentaryWindowRun inWindow(in, measuring);
  MomentaryWindowRun outWindow(out, measuring);
  Quad peaks = {*m.peakIn, *m.peakIn, *m.peakOut, *m.peakOut};
  GatheredRun run;
  // Every meter's steps but the windows' for one gathered sample: the K-weighted powers of the
  // input and the output.
  auto step = [&](int32_t j) __attribute__((always_inline)) {
    envelopes.Step(0, run.levels[j]);
    Quad k = run.channels[j];
    shelf.Process(k);
    highPass.Process(k);
    const Quad squares = k * k;
    // left² + right² of each meter, added in that order as the scalar steps do.
    const Quad sums = squares + __builtin_shufflevector(squares, squares, 1, 0, 3, 2);
    return Pair{sums[0], sums[2]};
  };
  for (int32_t i = 0; i < s.count; i += kGathered) {
    const int32_t n = std::min(kGathered, s.count - i);
    run.Fill(s, i, n, peaks);
    for (int32_t j = 0; j < n;) {
      const int32_t plain = std::min({n - j, inWindow.PlainSteps(), outWindow.PlainSteps()});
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
  *m.peakIn = Larger(peaks[0], peaks[1]);
  *m.peakOut = Larger(peaks[2], peaks[3]);
  envelopes.Store(m.levels.data(), 4);
  shelf.Store(shelves);
  highPass.Store(highPasses);
  inWindow.Finish();
  outWindow.Finish();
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
}

void PassPortable(const OutputMeters& m, const Samples& s, bool measuring) { Pass<Pair, Pair>(m, s, measuring); }

__attribute__((target("avx2"))) void PassAvx2(const OutputMeters& m, const Samples& s, bool measuring) {
  PassInQuads(m, s, measuring);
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
    // AVX-512 runs the AVX2 build: four lanes of each kind are all there are, and the AVX-512
    // build of the same steps measured slower (its register allocation puts the envelopes'
    // level chain through the stack).
    case VectorPath::kAvx512:
    case VectorPath::kAvx2: PassAvx2(meters, samples, measuring); break;
    case VectorPath::kPortable: PassPortable(meters, samples, measuring); break;
  }
}

void MeterOutputPass(const OutputMeters& meters, const double* dryL, const double* dryR, const double* wetL,
                     const double* wetR, int32_t count, bool measuring) {
  MeterOutputPass(BestVectorPath(), meters, dryL, dryR, wetL, wetR, count, measuring);
}

} // namespace ferrolith
