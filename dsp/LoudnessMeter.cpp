/*
 * Measures the momentary and integrated loudness of a stereo signal. Each frame passes through a
 * shelf and then a high-pass section per channel. The two channels' squared outputs are summed
 * into a sliding 0.4 s power window whose maximum is tracked. Block powers passed to
 * UpdateIntegratedLoudness are kept in a ring of IntegratedGate::kCapacity entries, gated
 * absolutely on entry and relatively on each update. InitLoudnessMeter must run before any
 * processing. ClearLoudnessMeter resets the state without allocating, and FreeLoudnessMeter
 * empties the buffers so that processing returns at once.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <immintrin.h>

#include "VectorPath.h"

#include "LoudnessMeterSteps.h"

namespace ferrolith {

namespace {
constexpr double kPi = 3.14159265358979323846;
using Pair = double __attribute__((vector_size(16)));
} // namespace

double LoudnessOfPower(double power) {
  // 4.342944819 is 10 / ln 10, so this computes 10·log10(power) − 0.691. The cut-off 4.667e-15 is
  // where that formula reaches about −144, the value returned below it.
  return std::fabs(power) > 4.667e-15 ? 4.342944819 * std::log(power) - 0.691 : -144.0;
}

void KWeightingSection::Design(double f0_Hz, double q, double vh, double vb, double vl, double rate_Hz) {
  // This is a bilinear design with the frequency prewarped by tan. The gain is vl at DC and vh at
  // Nyquist, with vb weighting the band term. At z = 1 the numerator and denominator sums are
  // 4·vl·k²/a0 and 4k²/a0; at z = −1 they are 4·vh/a0 and 4/a0.
  const double k = std::tan(kPi * f0_Hz / rate_Hz);
  const double a0 = 1.0 + k / q + k * k;
  a1 = 2.0 * (k * k - 1.0) / a0;
  a2 = (1.0 - k / q + k * k) / a0;
  b0 = (vh + vb * k / q + vl * k * k) / a0;
  b1 = 2.0 * (vl * k * k - vh) / a0;
  b2 = (vh - vb * k / q + vl * k * k) / a0;
}

double KWeightingSection::Process(double x) {
  // kAntiDenormal is added to both the input and the output, and the stored history keeps it.
  const double in = x + kAntiDenormal;
  const double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + kAntiDenormal;
  x2 = x1;
  x1 = in;
  y2 = y1;
  y1 = y;
  return y;
}

void InitLoudnessMeter(LoudnessMeter& meter, double rate_Hz) {
  constexpr double kShelfF0 = 1681.974450955532, kShelfQ = 0.70717523695542;
  constexpr double kShelfVh = 1.58486470113086, kShelfVb = 1.25872093023256;
  constexpr double kHighPassF0 = 38.13547087611304, kHighPassQ = 0.50032703732504;
  constexpr double kHighPassVh = 1.00499489871469;
  for (KWeightingSection* s : {&meter.shelfLeft, &meter.shelfRight})
    s->Design(kShelfF0, kShelfQ, kShelfVh, kShelfVb, 1.0, rate_Hz);
  for (KWeightingSection* s : {&meter.highPassLeft, &meter.highPassRight})
    s->Design(kHighPassF0, kHighPassQ, kHighPassVh, 0.0, 0.0, rate_Hz);
  auto& window = meter.momentary;
  // The window is 0.4 s of samples, for example 19200 at 48 kHz. The hop is a quarter of that,
  // 4800, and never less than 1.
  window.length = std::max(1, static_cast<int32_t>(0.4 * rate_Hz));
  window.hopLength = std::max(1, static_cast<int32_t>(window.length * 0.25));
  window.ring.assign(static_cast<size_t>(window.length), 0.0);
  meter.gate.blocks.assign(IntegratedGate::kCapacity, 0.0);
  // Blocks below −70 never enter the gate. The relative gate sits 10 below the loudness of the
  // kept blocks.
  meter.gate.absoluteGate = -70.0;
  meter.gate.relativeGate = -10.0;
  ClearLoudnessMeter(meter);
}

void ClearLoudnessMeter(LoudnessMeter& meter) {
  for (KWeightingSection* s : {&meter.shelfLeft, &meter.shelfRight, &meter.highPassLeft, &meter.highPassRight})
    s->x1 = s->x2 = s->y1 = s->y2 = 0.0;
  auto& window = meter.momentary;
  std::fill(window.ring.begin(), window.ring.end(), 0.0);
  window.position = 0;
  window.runningSum = window.mean = window.momentaryMaxPower = 0.0;
  window.full = window.hop = false;
  window.hopCounter = 0;
  auto& gate = meter.gate;
  std::fill(gate.blocks.begin(), gate.blocks.end(), 0.0);
  gate.energySum = 0.0;
  gate.count = 0;
  gate.full = false;
  gate.absoluteGatedLoudness = gate.integratedLoudness = -141.0;
  meter.integratedLoudness.store(-141.0, std::memory_order_relaxed);
  meter.momentaryMaxPower.store(0.0, std::memory_order_relaxed);
}

void UpdateLoudnessWindowSum(PowerWindow& w, double power) {
  if (w.length <= 0) return;
  // The new power is added at once, but the outgoing one is subtracted only after the ring has
  // wrapped; until then the ring's zeros are what would leave.
  w.runningSum += power;
  const double outgoing = w.ring[static_cast<size_t>(w.position)];
  w.ring[static_cast<size_t>(w.position)] = power;
  if (++w.position >= w.length) {
    w.position = 0;
    w.full = true;
  }
  w.hop = false;
  // hop is true only for the sample that completes each run of hopLength samples.
  if (++w.hopCounter >= w.hopLength) {
    w.hopCounter = 0;
    w.hop = true;
  }
  if (w.full) {
    // The clamp at zero keeps rounding in the repeated add and subtract from leaving a negative
    // sum.
    w.runningSum = std::max(0.0, w.runningSum - outgoing);
    // On a hop the maximum takes the previous sample's mean, before this sample's mean is
    // computed.
    if (w.hop) w.momentaryMaxPower = std::max(w.momentaryMaxPower, w.mean);
    w.mean = w.runningSum / w.length;
  } else {
    // The part of the window not yet filled counts as silence.
    w.mean = w.runningSum / w.length;
    // Until the ring first fills, the maximum simply follows the mean. With length 19200, 9600
    // samples of power p give a mean of p/2.
    w.momentaryMaxPower = w.mean;
  }
}

namespace {

// LoudnessOfPower(q) >= threshold, answered for most q without a logarithm: the computed
// loudness never falls as q grows, so every q at or above one that passes passes too, and every
// q at or below one that fails (and above the silence limit) fails. Only the q between two such
// bounds, a relative 1e-9 apart around the threshold's power, take the logarithm.
class RelativeGateTest {
public:
  // This inverts LoudnessOfPower: threshold −30 gives power 10^(−2.9309) ≈ 1.172e-3. Each bound is
  // kept only if the logarithm confirms it; otherwise it stays infinite and decides nothing.
  explicit RelativeGateTest(double threshold) : mThreshold(threshold) {
    const double power = std::exp((threshold + 0.691) / 4.342944819);
    if (std::isfinite(power) && power > kSilentPower) {
      const double high = power * (1.0 + 1e-9);
      const double low = power * (1.0 - 1e-9);
      if (LoudnessOfPower(high) >= threshold) mPassAtOrAbove = high;
      // Below kSilentPower the loudness is the constant −144 rather than the logarithm, so no
      // failing bound is set there.
      if (low > kSilentPower && !(LoudnessOfPower(low) >= threshold)) mFailAtOrBelow = low;
    }
  }
  bool operator()(double q) const {
    if (q >= mPassAtOrAbove) return true;
    // A q at or under the silence limit, a NaN, or a q between the bounds falls through to the
    // exact test.
    if (q <= mFailAtOrBelow && q > kSilentPower) return false;
    return LoudnessOfPower(q) >= mThreshold;
  }
  double PassAtOrAbove() const { return mPassAtOrAbove; }
  double FailAtOrBelow() const { return mFailAtOrBelow; }

  static constexpr double kSilentPower = 4.667e-15;

private:
  double mThreshold;
  double mPassAtOrAbove = std::numeric_limits<double>::infinity();
  double mFailAtOrBelow = -std::numeric_limits<double>::infinity();
};

struct GatedSum {
  double sum = 0.0;
  int32_t passed = 0;
};

// The blocks from i on, one by one.
GatedSum AddPassing(GatedSum gated, const double* blocks, int32_t i, int32_t n, const RelativeGateTest& passes) {
  for (; i < n; ++i) {
    if (passes(blocks[i])) {
      gated.sum += blocks[i];
      ++gated.passed;
    }
  }
  return gated;
}

// The sum and count of the n blocks that pass: the sum in partial sums side by side (a rounding
// apart from one running sum), the count exact. Four vectors of blocks a step, without branches
// on each block's decision; a step with a block the bounds do not decide takes the logarithm for
// its blocks one by one.
GatedSum SumPassingPortable(const double* blocks, int32_t n, const RelativeGateTest& passes) {
  constexpr int kVectors = 4;
  constexpr int kStep = 2 * kVectors;
  const __m128d high = _mm_set1_pd(passes.PassAtOrAbove());
  const __m128d low = _mm_set1_pd(passes.FailAtOrBelow());
  const __m128d silent = _mm_set1_pd(RelativeGateTest::kSilentPower);
  const __m128d one = _mm_set1_pd(1.0);
  // There are four accumulators per quantity, so each step's adds do not wait on one another.
  __m128d sums[kVectors], counts[kVectors]; // counts: whole numbers, exact as doubles
  for (int k = 0; k < kVectors; ++k) sums[k] = counts[k] = _mm_setzero_pd();
  int32_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    __m128d q[kVectors], pass[kVectors];
    // The mask starts as all ones. A lane stays set only if every vector's block in that lane is
    // decided by the bounds.
    __m128d decided = _mm_castsi128_pd(_mm_set1_epi32(-1));
    for (int k = 0; k < kVectors; ++k) {
      q[k] = _mm_loadu_pd(blocks + i + 2 * k);
      pass[k] = _mm_cmpge_pd(q[k], high);
      // A block fails by bound only above the silence limit. A NaN compares false both ways, so it
      // is never decided here.
      const __m128d fail = _mm_and_pd(_mm_cmple_pd(q[k], low), _mm_cmpgt_pd(q[k], silent));
      decided = _mm_and_pd(decided, _mm_or_pd(pass[k], fail));
    }
    // If any lane is undecided, all eight blocks of the step go through AddPassing. Its result
    // lands in the low lane of sums[0] and counts[0].
    if (_mm_movemask_pd(decided) != 3) {
      const GatedSum some = AddPassing({}, blocks, i, i + kStep, passes);
      sums[0] = _mm_add_sd(sums[0], _mm_set_sd(some.sum));
      counts[0] = _mm_add_sd(counts[0], _mm_set_sd(some.passed));
      continue;
    }
    for (int k = 0; k < kVectors; ++k) {
      // ANDing with the pass mask keeps q where the mask is all ones and drops it where it is
      // zero. ANDing the ones vector with the same mask turns it into a count of 1.0 per passing
      // block.
      sums[k] = _mm_add_pd(sums[k], _mm_and_pd(q[k], pass[k]));
      counts[k] = _mm_add_pd(counts[k], _mm_and_pd(one, pass[k]));
    }
  }
  const __m128d sum = _mm_add_pd(_mm_add_pd(sums[0], sums[1]), _mm_add_pd(sums[2], sums[3]));
  const __m128d count = _mm_add_pd(_mm_add_pd(counts[0], counts[1]), _mm_add_pd(counts[2], counts[3]));
  alignas(16) double s[2], c[2];
  _mm_store_pd(s, sum);
  _mm_store_pd(c, count);
  // The blocks after the last full step, fewer than eight, go through AddPassing. For example, n =
  // 21 gives two steps of 8 and a tail of 5.
  return AddPassing({s[0] + s[1], static_cast<int32_t>(c[0] + c[1])}, blocks, i, n, passes);
}

// The same in quads.
__attribute__((target("avx2"), always_inline)) inline GatedSum SumPassingInQuads(const double* blocks, int32_t n,
                                                                                 const RelativeGateTest& passes) {
  constexpr int kVectors = 4;
  // Each step covers sixteen blocks, and movemask 15 means all four lanes were decided.
  constexpr int kStep = 4 * kVectors;
  const __m256d high = _mm256_set1_pd(passes.PassAtOrAbove());
  const __m256d low = _mm256_set1_pd(passes.FailAtOrBelow());
  const __m256d silent = _mm256_set1_pd(RelativeGateTest::kSilentPower);
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d sums[kVectors], counts[kVectors]; // counts: whole numbers, exact as doubles
  for (int k = 0; k < kVectors; ++k) sums[k] = counts[k] = _mm256_setzero_pd();
  int32_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    __m256d q[kVectors], pass[kVectors];
    __m256d decided = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    for (int k = 0; k < kVectors; ++k) {
      q[k] = _mm256_loadu_pd(blocks + i + 4 * k);
      pass[k] = _mm256_cmp_pd(q[k], high, _CMP_GE_OQ);
      const __m256d fail = _mm256_and_pd(_mm256_cmp_pd(q[k], low, _CMP_LE_OQ), _mm256_cmp_pd(q[k], silent, _CMP_GT_OQ));
      decided = _mm256_and_pd(decided, _mm256_or_pd(pass[k], fail));
    }
    if (_mm256_movemask_pd(decided) != 15) {
      const GatedSum some = AddPassing({}, blocks, i, i + kStep, passes);
      // _mm256_set_pd lists lanes from high to low, so the scalar result goes into lane 0.
      sums[0] = _mm256_add_pd(sums[0], _mm256_set_pd(0.0, 0.0, 0.0, some.sum));
      counts[0] = _mm256_add_pd(counts[0], _mm256_set_pd(0.0, 0.0, 0.0, some.passed));
      continue;
    }
    for (int k = 0; k < kVectors; ++k) {
      sums[k] = _mm256_add_pd(sums[k], _mm256_and_pd(q[k], pass[k]));
      counts[k] = _mm256_add_pd(counts[k], _mm256_and_pd(one, pass[k]));
    }
  }
  const __m256d sum = _mm256_add_pd(_mm256_add_pd(sums[0], sums[1]), _mm256_add_pd(sums[2], sums[3]));
  const __m256d count = _mm256_add_pd(_mm256_add_pd(counts[0], counts[1]), _mm256_add_pd(counts[2], counts[3]));
  alignas(32) double s[4], c[4];
  _mm256_store_pd(s, sum);
  _mm256_store_pd(c, count);
  // The lanes are summed pairwise. The tail after the last step of 16 is added one block at a
  // time.
  return AddPassing({(s[0] + s[1]) + (s[2] + s[3]), static_cast<int32_t>((c[0] + c[1]) + (c[2] + c[3]))}, blocks, i, n,
                    passes);
}

// The AVX2 body is inlined here so that it compiles with this function's target.
__attribute__((target("avx2"))) GatedSum SumPassingAvx2(const double* blocks, int32_t n,
                                                        const RelativeGateTest& passes) {
  return SumPassingInQuads(blocks, n, passes);
}

// The same in vectors of eight, with the decisions in mask registers: the additions take the
// passing lanes alone, and no vector of ones or of decisions is built.
__attribute__((target("avx512f,avx512vl,avx512dq"))) GatedSum SumPassingAvx512(const double* blocks, int32_t n,
                                                                               const RelativeGateTest& passes) {
  constexpr int kVectors = 4;
  constexpr int kStep = 8 * kVectors;
  const __m512d high = _mm512_set1_pd(passes.PassAtOrAbove());
  const __m512d low = _mm512_set1_pd(passes.FailAtOrBelow());
  const __m512d silent = _mm512_set1_pd(RelativeGateTest::kSilentPower);
  const __m512d one = _mm512_set1_pd(1.0);
  __m512d sums[kVectors], counts[kVectors]; // counts: whole numbers, exact as doubles
  for (int k = 0; k < kVectors; ++k) sums[k] = counts[k] = _mm512_setzero_pd();
  int32_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    __m512d q[kVectors];
    __mmask8 pass[kVectors];
    // Each bit of the 8-bit masks is one lane, and all eight must be decided.
    __mmask8 decided = 0xFF;
    for (int k = 0; k < kVectors; ++k) {
      q[k] = _mm512_loadu_pd(blocks + i + 8 * k);
      pass[k] = _mm512_cmp_pd_mask(q[k], high, _CMP_GE_OQ);
      const __mmask8 fail =
          _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(q[k], low, _CMP_LE_OQ), q[k], silent, _CMP_GT_OQ);
      decided = static_cast<__mmask8>(decided & (pass[k] | fail));
    }
    if (decided != 0xFF) {
      const GatedSum some = AddPassing({}, blocks, i, i + kStep, passes);
      // Mask 1 adds into lane 0 alone and keeps the other lanes as they are.
      sums[0] = _mm512_mask_add_pd(sums[0], 1, sums[0], _mm512_set1_pd(some.sum));
      counts[0] = _mm512_mask_add_pd(counts[0], 1, counts[0], _mm512_set1_pd(some.passed));
      continue;
    }
    for (int k = 0; k < kVectors; ++k) {
      sums[k] = _mm512_mask_add_pd(sums[k], pass[k], sums[k], q[k]);
      counts[k] = _mm512_mask_add_pd(counts[k], pass[k], counts[k], one);
    }
  }
  const __m512d sum = _mm512_add_pd(_mm512_add_pd(sums[0], sums[1]), _mm512_add_pd(sums[2], sums[3]));
  const __m512d count = _mm512_add_pd(_mm512_add_pd(counts[0], counts[1]), _mm512_add_pd(counts[2], counts[3]));
  alignas(64) double s[8], c[8];
  _mm512_store_pd(s, sum);
  _mm512_store_pd(c, count);
  // The eight lanes are summed as a pairwise tree.
  auto across = [](const double* x) { return ((x[0] + x[1]) + (x[2] + x[3])) + ((x[4] + x[5]) + (x[6] + x[7])); };
  return AddPassing({across(s), static_cast<int32_t>(across(c))}, blocks, i, n, passes);
}

// Any path other than kAvx512 or kAvx2 takes the SSE2 code.
GatedSum SumPassing(VectorPath path, const double* blocks, int32_t n, const RelativeGateTest& passes) {
  switch (path) {
    case VectorPath::kAvx512: return SumPassingAvx512(blocks, n, passes);
    case VectorPath::kAvx2: return SumPassingAvx2(blocks, n, passes);
    case VectorPath::kPortable: break;
  }
  return SumPassingPortable(blocks, n, passes);
}

} // namespace

void UpdateIntegratedLoudness(IntegratedGate& gate, double power) {
  // This uses the path BestVectorPath returns; the other overload lets a caller choose one.
  UpdateIntegratedLoudness(BestVectorPath(), gate, power);
}

void UpdateIntegratedLoudness(VectorPath path, IntegratedGate& gate, double power) {
  // Empty blocks, as before InitLoudnessMeter or after FreeLoudnessMeter, mean nothing is
  // recorded.
  if (gate.blocks.empty()) return;
  if (LoudnessOfPower(power) >= gate.absoluteGate) {
    // Once the ring is full, count indexes the oldest block, so its power leaves the sum as the
    // new block replaces it.
    if (gate.full) gate.energySum -= gate.blocks[static_cast<size_t>(gate.count)];
    // The clamp keeps rounding drift from the subtractions from going below zero.
    gate.energySum = std::max(0.0, gate.energySum) + power;
    gate.blocks[static_cast<size_t>(gate.count)] = power;
    ++gate.count;
  }
  // Only stored blocks count: before the ring wraps that is count of them, and after it wraps it
  // is all kCapacity.
  const int32_t n = gate.full ? IntegratedGate::kCapacity : gate.count;
  if (n > 0) {
    gate.absoluteGatedLoudness = LoudnessOfPower(gate.energySum / n);
    const double threshold = gate.absoluteGatedLoudness + gate.relativeGate;
    // Every update scans all n stored blocks against the new threshold. If none pass, the result
    // is −144.
    const GatedSum gated = SumPassing(path, gate.blocks.data(), n, RelativeGateTest(threshold));
    gate.integratedLoudness = gated.passed > 0 ? LoudnessOfPower(gated.sum / gated.passed) : -144.0;
  } else {
    // No block has passed the absolute gate yet, so the value stays at the −141 that
    // ClearLoudnessMeter set.
    gate.absoluteGatedLoudness = gate.integratedLoudness;
  }
  // count reaches kCapacity after n was taken. The update that fills the ring therefore still
  // averages all kCapacity blocks before count wraps to 0.
  if (gate.count >= IntegratedGate::kCapacity) {
    gate.count = 0;
    gate.full = true;
  }
}

void ProcessLoudnessMeter(LoudnessMeter& meter, bool measuring, double left, double right) {
  // A single frame goes through the block path, so both share the same filter and window code.
  ProcessLoudnessBlock(meter, measuring, &left, &right, 1);
}

namespace {

// The two channels' sections come in left, right order, matching the lanes of a Pair.
std::array<KWeightingSection*, 2> Shelves(LoudnessMeter& m) { return {&m.shelfLeft, &m.shelfRight}; }
std::array<KWeightingSection*, 2> HighPasses(LoudnessMeter& m) { return {&m.highPassLeft, &m.highPassRight}; }

// One meter, its two channels in the lanes of a pair.
class MeterRun {
public:
  MeterRun(LoudnessMeter& meter, bool measuring)
      : mMeter(meter), mShelf(Shelves(meter)), mHighPass(HighPasses(meter)), mWindow(meter, measuring) {}
  void Step(double left, double right) {
    // The two channels ride in the two lanes, so one vector step filters both.
    Pair k = {left, right};
    mShelf.Process(k);
    mHighPass.Process(k);
    // The channel powers add with equal weight into one window sample.
    mWindow.Add(k[0] * k[0] + k[1] * k[1]);
  }
  void Finish() {
    // The lanes' filter states are written back into the meter's sections, so the next block
    // continues from them.
    mShelf.Store(Shelves(mMeter));
    mHighPass.Store(HighPasses(mMeter));
    mWindow.Finish();
  }

private:
  LoudnessMeter& mMeter;
  KWeightingLanes<Pair, 2> mShelf;
  KWeightingLanes<Pair, 2> mHighPass;
  MomentaryWindowRun mWindow;
};

} // namespace

void ProcessLoudnessBlock(LoudnessMeter& meter, bool measuring, const double* left, const double* right,
                          int32_t frames) {
  // A length of 0 marks a freed or uninitialised meter.
  if (meter.momentary.length <= 0 || frames <= 0) return;
  MeterRun run(meter, measuring);
  for (int32_t i = 0; i < frames; ++i) run.Step(left[i], right[i]);
  run.Finish();
}

void FreeLoudnessMeter(LoudnessMeter& meter) {
  meter.momentary.ring = {};
  meter.gate.blocks = {};
  // A length of 0 makes ProcessLoudnessBlock and UpdateLoudnessWindowSum return at once.
  // InitLoudnessMeter must run again before the meter is used.
  meter.momentary.length = 0;
}

} // namespace ferrolith
