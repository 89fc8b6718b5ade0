// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "OutputMeterPass.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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
  Pass<Quad, Quad>(m, s, measuring);
}

// The 4-wide steps with the wider set's instructions at hand: four lanes of each kind are all
// there are, and 8-wide selections through mask registers lengthen each chain's step.
__attribute__((target("avx512f,avx512vl,avx512dq"))) void PassAvx512(const OutputMeters& m, const Samples& s,
                                                                     bool measuring) {
  Pass<Quad, Quad>(m, s, measuring);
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
