// SplitStereoRun. Each section's output feeds back into it one sample later, so a single
// cascade waits on that loop; working several cascades side by side in one loop, with their
// states held in registers for a whole run, fills the waits. Every lane takes exactly the steps
// of ProcessBiquad (no fused multiply-add), so the results do not change.

// The 4-wide vectors are used only inside the functions built for AVX, where everything is
// inlined: no such vector crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cstring>

#include "CrossoverBank.h"
#include "CrossoverDesign.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

constexpr int32_t kRun = 64;

// kLanes cascades of kSections sections, one per vector lane, stepped sample by sample; the
// states are read from the sections on construction and written back by Save.
template <typename V, int kLanes, int kSections>
class LaneCascades {
public:
  [[gnu::always_inline]] explicit LaneCascades(const std::array<BiquadCascade*, kLanes>& cascades)
      : mCascades(cascades) {
    for (int s = 0; s < kSections; ++s) {
      mB0[s] = Gather(s, &Biquad::b0);
      mB1[s] = Gather(s, &Biquad::b1);
      mB2[s] = Gather(s, &Biquad::b2);
      mA1[s] = Gather(s, &Biquad::a1);
      mA2[s] = Gather(s, &Biquad::a2);
      mX1[s] = Gather(s, &Biquad::x1);
      mX2[s] = Gather(s, &Biquad::x2);
      mY1[s] = Gather(s, &Biquad::y1);
      mY2[s] = Gather(s, &Biquad::y2);
    }
  }

  [[gnu::always_inline]] void Save() {
    for (int s = 0; s < kSections; ++s) {
      Scatter(s, &Biquad::x1, mX1[s]);
      Scatter(s, &Biquad::x2, mX2[s]);
      Scatter(s, &Biquad::y1, mY1[s]);
      Scatter(s, &Biquad::y2, mY2[s]);
    }
  }

  // ProcessBiquadCascade, lane by lane.
  [[gnu::always_inline]] V Step(V x) {
    for (int s = 0; s < kSections; ++s) {
      const V in = x + Biquad::kAntiDenormal;
      const V y =
          mB0[s] * in + mB1[s] * mX1[s] + mB2[s] * mX2[s] - mA1[s] * mY1[s] - mA2[s] * mY2[s] + Biquad::kAntiDenormal;
      mX2[s] = mX1[s];
      mX1[s] = in;
      mY2[s] = mY1[s];
      mY1[s] = y;
      x = y;
    }
    return x;
  }

private:
  Biquad& Section(int lane, int section) {
    return mCascades[static_cast<std::size_t>(lane)]->sections[static_cast<std::size_t>(section)];
  }
  // One field of a section of every lane's cascade, as a vector, and back.
  [[gnu::always_inline]] V Gather(int section, double Biquad::*field) {
    std::array<double, kLanes> values;
    for (int l = 0; l < kLanes; ++l) values[static_cast<std::size_t>(l)] = Section(l, section).*field;
    V v{};
    std::memcpy(&v, values.data(), sizeof v);
    return v;
  }
  [[gnu::always_inline]] void Scatter(int section, double Biquad::*field, V v) {
    std::array<double, kLanes> values;
    std::memcpy(values.data(), &v, sizeof v);
    for (int l = 0; l < kLanes; ++l) Section(l, section).*field = values[static_cast<std::size_t>(l)];
  }

  std::array<BiquadCascade*, kLanes> mCascades;
  V mB0[kSections], mB1[kSections], mB2[kSections], mA1[kSections], mA2[kSections];
  V mX1[kSections], mX2[kSections], mY1[kSections], mY2[kSections];
};

// The low-pass and high-pass cascades of one crossover, both channels, fed the same stereo
// sample: in two pairs of lanes...
template <int kSections>
class TwinPairs {
public:
  [[gnu::always_inline]] TwinPairs(CrossoverBank& left, CrossoverBank& right, BiquadCascade CrossoverBank::*low,
                                   BiquadCascade CrossoverBank::*high)
      : mLow({&(left.*low), &(right.*low)}), mHigh({&(left.*high), &(right.*high)}) {}
  [[gnu::always_inline]] void Step(Pair x, Pair& low, Pair& high) {
    low = mLow.Step(x);
    high = mHigh.Step(x);
  }
  [[gnu::always_inline]] void Save() {
    mLow.Save();
    mHigh.Save();
  }

private:
  LaneCascades<Pair, 2, kSections> mLow;
  LaneCascades<Pair, 2, kSections> mHigh;
};

// ...or in the four lanes of one vector.
template <int kSections>
class TwinQuad {
public:
  [[gnu::always_inline]] TwinQuad(CrossoverBank& left, CrossoverBank& right, BiquadCascade CrossoverBank::*low,
                                  BiquadCascade CrossoverBank::*high)
      : mBoth({&(left.*low), &(right.*low), &(left.*high), &(right.*high)}) {}
  [[gnu::always_inline]] void Step(Pair x, Pair& low, Pair& high) {
    const Quad y = mBoth.Step(Quad{x[0], x[1], x[0], x[1]});
    low = Pair{y[0], y[1]};
    high = Pair{y[2], y[3]};
  }
  [[gnu::always_inline]] void Save() { mBoth.Save(); }

private:
  LaneCascades<Quad, 4, kSections> mBoth;
};

// CrossoverBank::Split in two passes per run: crossover 1 into the low and upper parts, then the
// all-pass on the low part and crossover 2 on the upper part.
template <template <int> class Twin, int kSections>
[[gnu::always_inline]] inline void SplitRuns(CrossoverBank& left, CrossoverBank& right, const double* inL,
                                             const double* inR, int32_t count, const std::array<double*, 6>& bands) {
  std::array<Pair, kRun> lowPart;
  std::array<Pair, kRun> upperPart;
  for (int32_t start = 0; start < count; start += kRun) {
    const int32_t n = std::min(kRun, count - start);
    {
      Twin<kSections> crossover1(left, right, &CrossoverBank::lp1, &CrossoverBank::hp1);
      for (int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        crossover1.Step(Pair{inL[start + i], inR[start + i]}, lowPart[k], upperPart[k]);
      }
      crossover1.Save();
    }
    Twin<kSections> crossover2(left, right, &CrossoverBank::lp2, &CrossoverBank::hp2);
    LaneCascades<Pair, 2, kSections / 2> allPass({&left.ap2, &right.ap2});
    for (int32_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const Pair low = allPass.Step(lowPart[k]);
      Pair mid;
      Pair high;
      crossover2.Step(upperPart[k], mid, high);
      const int32_t j = start + i;
      bands[0][j] = low[0];
      bands[1][j] = low[1];
      bands[2][j] = mid[0];
      bands[3][j] = mid[1];
      bands[4][j] = high[0];
      bands[5][j] = high[1];
    }
    crossover2.Save();
    allPass.Save();
  }
}

using SplitFunction = void (*)(CrossoverBank&, CrossoverBank&, const double*, const double*, int32_t,
                               const std::array<double*, 6>&);

template <int kSections>
void SplitPairs(CrossoverBank& left, CrossoverBank& right, const double* inL, const double* inR, int32_t count,
                const std::array<double*, 6>& bands) {
  SplitRuns<TwinPairs, kSections>(left, right, inL, inR, count, bands);
}

// AVX alone, no FMA: every product is rounded before its sum, as in ProcessBiquad.
template <int kSections>
__attribute__((target("avx"))) void SplitQuads(CrossoverBank& left, CrossoverBank& right, const double* inL,
                                               const double* inR, int32_t count, const std::array<double*, 6>& bands) {
  SplitRuns<TwinQuad, kSections>(left, right, inL, inR, count, bands);
}

// Index 0 for two sections per cascade, 1 for four.
using SplitFunctions = std::array<SplitFunction, 2>;
constexpr SplitFunctions kSplitPairs = {SplitPairs<2>, SplitPairs<4>};
constexpr SplitFunctions kSplitQuads = {SplitQuads<2>, SplitQuads<4>};

// A plain processor check once, rather than an ifunc resolver, which runs before sanitizer
// runtimes are ready.
SplitFunctions ChooseSplit() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") ? kSplitQuads : kSplitPairs;
}

// Sample by sample while either bank fades between designs (rarely, and briefly).
int32_t SplitWhileFading(CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL,
                         const double* inR, int32_t count, const std::array<double*, 6>& bands) {
  int32_t i = 0;
  for (; i < count && (left.Fading() || right.Fading()); ++i) {
    const CrossoverBands l = left.Split(slopeIndex, inL[i]);
    const CrossoverBands r = right.Split(slopeIndex, inR[i]);
    bands[0][i] = l.low;
    bands[1][i] = r.low;
    bands[2][i] = l.mid;
    bands[3][i] = r.mid;
    bands[4][i] = l.high;
    bands[5][i] = r.high;
  }
  return i;
}

void Split(const SplitFunctions& functions, CrossoverBank& left, CrossoverBank& right, int slopeIndex,
           const double* inL, const double* inR, int32_t count, const std::array<double*, 6>& bands) {
  static_assert(BiquadCascade::SectionsRun(0) == 2 && BiquadCascade::SectionsRun(1) == 4);
  if (count <= 0) return;
  int32_t done = 0;
  if (left.Fading() || right.Fading()) {
    done = SplitWhileFading(left, right, slopeIndex, inL, inR, count, bands);
    if (done == count) return;
  }
  std::array<double*, 6> rest;
  for (std::size_t k = 0; k < rest.size(); ++k) rest[k] = bands[k] + done;
  const int32_t flag = slopeIndex > 0 ? 1 : 0;
  functions[static_cast<std::size_t>(flag)](left, right, inL + done, inR + done, count - done, rest);
  const int32_t last = count - 1;
  left.splitSlopeFlag = right.splitSlopeFlag = flag;
  left.bands = {bands[0][last], bands[2][last], bands[4][last]};
  right.bands = {bands[1][last], bands[3][last], bands[5][last]};
}

} // namespace

void SplitStereoRun(CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL, const double* inR,
                    int32_t count, const std::array<double*, 6>& bands) {
  static const SplitFunctions functions = ChooseSplit();
  Split(functions, left, right, slopeIndex, inL, inR, count, bands);
}

void SplitStereoRunInPairs(CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL,
                           const double* inR, int32_t count, const std::array<double*, 6>& bands) {
  Split(kSplitPairs, left, right, slopeIndex, inL, inR, count, bands);
}

} // namespace ferrolith
