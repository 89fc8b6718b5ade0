#include "LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ferrolith {

namespace {
constexpr double kAntiDenormal = 1e-25;
constexpr double kPi = 3.14159265358979323846;
} // namespace

double LoudnessOfPower(double power) {
  return std::fabs(power) > 4.667e-15 ? 4.342944819 * std::log(power) - 0.691 : -144.0;
}

void KWeightingSection::Design(double f0_Hz, double q, double vh, double vb, double vl, double rate_Hz) {
  const double k = std::tan(kPi * f0_Hz / rate_Hz);
  const double a0 = 1.0 + k / q + k * k;
  a1 = 2.0 * (k * k - 1.0) / a0;
  a2 = (1.0 - k / q + k * k) / a0;
  b0 = (vh + vb * k / q + vl * k * k) / a0;
  b1 = 2.0 * (vl * k * k - vh) / a0;
  b2 = (vh - vb * k / q + vl * k * k) / a0;
}

double KWeightingSection::Process(double x) {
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
  window.length = std::max(1, static_cast<int32_t>(0.4 * rate_Hz));
  window.hopLength = std::max(1, static_cast<int32_t>(window.length * 0.25));
  window.ring.assign(static_cast<size_t>(window.length), 0.0);
  meter.gate.blocks.assign(IntegratedGate::kCapacity, 0.0);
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
  w.runningSum += power;
  const double outgoing = w.ring[static_cast<size_t>(w.position)];
  w.ring[static_cast<size_t>(w.position)] = power;
  if (++w.position >= w.length) {
    w.position = 0;
    w.full = true;
  }
  w.hop = false;
  if (++w.hopCounter >= w.hopLength) {
    w.hopCounter = 0;
    w.hop = true;
  }
  if (w.full) {
    w.runningSum = std::max(0.0, w.runningSum - outgoing);
    if (w.hop) w.momentaryMaxPower = std::max(w.momentaryMaxPower, w.mean);
    w.mean = w.runningSum / w.length;
  } else {
    // The part of the window not yet filled counts as silence.
    w.mean = w.runningSum / w.length;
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
  explicit RelativeGateTest(double threshold) : mThreshold(threshold) {
    const double power = std::exp((threshold + 0.691) / 4.342944819);
    if (std::isfinite(power) && power > kSilentPower) {
      const double high = power * (1.0 + 1e-9);
      const double low = power * (1.0 - 1e-9);
      if (LoudnessOfPower(high) >= threshold) mPassAtOrAbove = high;
      if (low > kSilentPower && !(LoudnessOfPower(low) >= threshold)) mFailAtOrBelow = low;
    }
  }
  bool operator()(double q) const {
    if (q >= mPassAtOrAbove) return true;
    if (q <= mFailAtOrBelow && q > kSilentPower) return false;
    return LoudnessOfPower(q) >= mThreshold;
  }

private:
  static constexpr double kSilentPower = 4.667e-15;
  double mThreshold;
  double mPassAtOrAbove = std::numeric_limits<double>::infinity();
  double mFailAtOrBelow = -std::numeric_limits<double>::infinity();
};

} // namespace

void UpdateIntegratedLoudness(IntegratedGate& gate, double power) {
  if (gate.blocks.empty()) return;
  if (LoudnessOfPower(power) >= gate.absoluteGate) {
    if (gate.full) gate.energySum -= gate.blocks[static_cast<size_t>(gate.count)];
    gate.energySum = std::max(0.0, gate.energySum) + power;
    gate.blocks[static_cast<size_t>(gate.count)] = power;
    ++gate.count;
  }
  const int32_t n = gate.full ? IntegratedGate::kCapacity : gate.count;
  if (n > 0) {
    gate.absoluteGatedLoudness = LoudnessOfPower(gate.energySum / n);
    const double threshold = gate.absoluteGatedLoudness + gate.relativeGate;
    const RelativeGateTest passes(threshold);
    double sum = 0.0;
    int32_t passed = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double q = gate.blocks[static_cast<size_t>(i)];
      if (passes(q)) {
        sum += q;
        ++passed;
      }
    }
    gate.integratedLoudness = passed > 0 ? LoudnessOfPower(sum / passed) : -144.0;
  } else {
    gate.absoluteGatedLoudness = gate.integratedLoudness;
  }
  if (gate.count >= IntegratedGate::kCapacity) {
    gate.count = 0;
    gate.full = true;
  }
}

void ProcessLoudnessMeter(LoudnessMeter& meter, bool measuring, double left, double right) {
  ProcessLoudnessBlock(meter, measuring, &left, &right, 1);
}

namespace {

// K-weighting sections of one kind stepped together, one channel per lane of the vector V; each
// lane does exactly the scalar arithmetic of KWeightingSection::Process (no fused multiply-add:
// the 4-lane form is built for AVX2 alone, without FMA).
template <typename V, int kLanes>
struct SectionLanes {
  explicit SectionLanes(const std::array<KWeightingSection*, kLanes>& s) {
    for (int c = 0; c < kLanes; ++c) {
      const KWeightingSection& k = *s[static_cast<std::size_t>(c)];
      x1[c] = k.x1;
      x2[c] = k.x2;
      y1[c] = k.y1;
      y2[c] = k.y2;
      a1[c] = k.a1;
      a2[c] = k.a2;
      b0[c] = k.b0;
      b1[c] = k.b1;
      b2[c] = k.b2;
    }
  }
  // In place: vectors wider than the baseline's registers are not passed by value.
  void Process(V& x) {
    V offset;
    for (int c = 0; c < kLanes; ++c) offset[c] = kAntiDenormal;
    const V in = x + offset;
    const V y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + offset;
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    x = y;
  }
  void Store(const std::array<KWeightingSection*, kLanes>& s) const {
    for (int c = 0; c < kLanes; ++c) {
      KWeightingSection& k = *s[static_cast<std::size_t>(c)];
      k.x1 = x1[c];
      k.x2 = x2[c];
      k.y1 = y1[c];
      k.y2 = y2[c];
    }
  }
  V x1, x2, y1, y2, a1, a2, b0, b1, b2;
};

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

// One meter's momentary window working through a run of K-weighted powers: the same steps as
// ProcessLoudnessMeter for every sample, with the state in registers and the window's mean
// divided out only where it is read (at hops, while the window fills, and at the end of the run).
class WindowRun {
public:
  WindowRun(LoudnessMeter& meter, bool measuring)
      : mMeter(meter), mW(meter.momentary), mMeasuring(measuring), mRing(mW.ring.data()), mLength(mW.length),
        mHopLength(mW.hopLength), mN(static_cast<double>(mW.length)), mPosition(mW.position),
        mHopCounter(mW.hopCounter), mSum(mW.runningSum), mMean(mW.mean), mMaxPower(mW.momentaryMaxPower),
        mFull(mW.full), mHop(mW.hop) {}

  void Add(double power) {
    // The mean before this step, should a hop need it.
    const double sumBefore = mSum;
    const bool meanBeforeKnown = mMeanCurrent;
    mSum += power;
    const double outgoing = mRing[mPosition];
    mRing[mPosition] = power;
    if (++mPosition >= mLength) {
      mPosition = 0;
      mFull = true;
    }
    mHop = false;
    if (++mHopCounter >= mHopLength) {
      mHopCounter = 0;
      mHop = true;
    }
    if (mFull) {
      mSum = std::max(0.0, mSum - outgoing);
      mMeanCurrent = false;
      if (mHop) {
        const double before = meanBeforeKnown ? mMean : sumBefore / mN;
        mMaxPower = std::max(mMaxPower, before);
        mMean = mSum / mN;
        mMeanCurrent = true;
        if (mMeasuring) UpdateIntegratedLoudness(mMeter.gate, mMean);
      }
    } else {
      mMean = mSum / mN;
      mMeanCurrent = true;
      mMaxPower = mMean;
    }
  }

  void Finish() {
    if (!mMeanCurrent) mMean = mSum / mN;
    mW.position = mPosition;
    mW.hopCounter = mHopCounter;
    mW.runningSum = mSum;
    mW.mean = mMean;
    mW.hop = mHop;
    mW.full = mFull;
    mW.momentaryMaxPower = mMaxPower;
    mMeter.momentaryMaxPower.store(mMaxPower, std::memory_order_relaxed);
    mMeter.integratedLoudness.store(mMeter.gate.integratedLoudness, std::memory_order_relaxed);
  }

private:
  LoudnessMeter& mMeter;
  PowerWindow& mW;
  const bool mMeasuring;
  double* const mRing;
  const int32_t mLength;
  const int32_t mHopLength;
  const double mN;
  int32_t mPosition;
  int32_t mHopCounter;
  double mSum;
  double mMean;
  double mMaxPower;
  bool mFull;
  bool mMeanCurrent = true; // whether mMean == mSum / length holds for the present sum
  bool mHop;
};

std::array<KWeightingSection*, 2> Shelves(LoudnessMeter& m) { return {&m.shelfLeft, &m.shelfRight}; }
std::array<KWeightingSection*, 2> HighPasses(LoudnessMeter& m) { return {&m.highPassLeft, &m.highPassRight}; }

// One meter, its two channels in the lanes of a pair.
class MeterRun {
public:
  MeterRun(LoudnessMeter& meter, bool measuring)
      : mMeter(meter), mShelf(Shelves(meter)), mHighPass(HighPasses(meter)), mWindow(meter, measuring) {}
  void Step(double left, double right) {
    Pair k = {left, right};
    mShelf.Process(k);
    mHighPass.Process(k);
    mWindow.Add(k[0] * k[0] + k[1] * k[1]);
  }
  void Finish() {
    mShelf.Store(Shelves(mMeter));
    mHighPass.Store(HighPasses(mMeter));
    mWindow.Finish();
  }

private:
  LoudnessMeter& mMeter;
  SectionLanes<Pair, 2> mShelf;
  SectionLanes<Pair, 2> mHighPass;
  WindowRun mWindow;
};

struct TwoMeterRun {
  LoudnessMeter& first;
  const double* firstLeft;
  const double* firstRight;
  LoudnessMeter& second;
  const double* secondLeft;
  const double* secondRight;
  bool measuring;
  int32_t frames;
};

void TwoMetersInPairs(const TwoMeterRun& r) {
  MeterRun a(r.first, r.measuring);
  MeterRun b(r.second, r.measuring);
  for (int32_t i = 0; i < r.frames; ++i) {
    a.Step(r.firstLeft[i], r.firstRight[i]);
    b.Step(r.secondLeft[i], r.secondRight[i]);
  }
  a.Finish();
  b.Finish();
}

// Both meters' four channels in the lanes of one 4-wide vector: half the filter instructions of
// the pairs.
__attribute__((target("avx2"))) void TwoMetersInQuads(const TwoMeterRun& r) {
  const std::array<KWeightingSection*, 4> shelves{&r.first.shelfLeft, &r.first.shelfRight, &r.second.shelfLeft,
                                                  &r.second.shelfRight};
  const std::array<KWeightingSection*, 4> highPasses{&r.first.highPassLeft, &r.first.highPassRight,
                                                     &r.second.highPassLeft, &r.second.highPassRight};
  SectionLanes<Quad, 4> shelf(shelves);
  SectionLanes<Quad, 4> highPass(highPasses);
  WindowRun a(r.first, r.measuring);
  WindowRun b(r.second, r.measuring);
  for (int32_t i = 0; i < r.frames; ++i) {
    Quad k = {r.firstLeft[i], r.firstRight[i], r.secondLeft[i], r.secondRight[i]};
    shelf.Process(k);
    highPass.Process(k);
    a.Add(k[0] * k[0] + k[1] * k[1]);
    b.Add(k[2] * k[2] + k[3] * k[3]);
  }
  shelf.Store(shelves);
  highPass.Store(highPasses);
  a.Finish();
  b.Finish();
}

using TwoMetersFunction = void (*)(const TwoMeterRun&);

// A plain processor check once, rather than an ifunc resolver, which runs before sanitizer
// runtimes are ready.
TwoMetersFunction ChooseTwoMeters() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? TwoMetersInQuads : TwoMetersInPairs;
}

} // namespace

void ProcessLoudnessBlock(LoudnessMeter& meter, bool measuring, const double* left, const double* right,
                          int32_t frames) {
  if (meter.momentary.length <= 0 || frames <= 0) return;
  MeterRun run(meter, measuring);
  for (int32_t i = 0; i < frames; ++i) run.Step(left[i], right[i]);
  run.Finish();
}

void ProcessLoudnessBlocks(LoudnessMeter& first, const double* firstLeft, const double* firstRight,
                           LoudnessMeter& second, const double* secondLeft, const double* secondRight, bool measuring,
                           int32_t frames) {
  if (first.momentary.length <= 0 || second.momentary.length <= 0 || &first == &second) {
    ProcessLoudnessBlock(first, measuring, firstLeft, firstRight, frames);
    ProcessLoudnessBlock(second, measuring, secondLeft, secondRight, frames);
    return;
  }
  if (frames <= 0) return;
  static const TwoMetersFunction twoMeters = ChooseTwoMeters();
  twoMeters({first, firstLeft, firstRight, second, secondLeft, secondRight, measuring, frames});
}

void FreeLoudnessMeter(LoudnessMeter& meter) {
  meter.momentary.ring = {};
  meter.gate.blocks = {};
  meter.momentary.length = 0;
}

} // namespace ferrolith
