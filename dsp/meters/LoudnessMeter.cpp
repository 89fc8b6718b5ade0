/*
 * Measures stereo loudness. Each sample passes through a high-shelf and then a high-pass biquad
 * per channel, and the two squares are added into a sliding momentary window. At every hop, a
 * quarter of the window, the window's mean goes to the integrated gate while measuring. The gate
 * keeps the hop means that pass the absolute gate in a ring, sorted into GateBins, and derives the
 * relative-gated mean from them. ProcessLoudnessBlock runs the per-sample steps with the state
 * held in a MeterRun and writes everything back, including the published atomics, once the run
 * ends. InitLoudnessMeter must come before processing; after FreeLoudnessMeter, processing does
 * nothing.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "LoudnessMeterSteps.h"

namespace ferrolith {

namespace {
constexpr double kPi = 3.14159265358979323846;
using Pair = double __attribute__((vector_size(16)));
} // namespace

double LoudnessOfPower(double power) {
  // At or below 4.667e-15 in magnitude the result is a flat -144. Otherwise 4.342944819 * ln p
  // equals 10 log10 p.
  return std::fabs(power) > 4.667e-15 ? 4.342944819 * std::log(power) - 0.691 : -144.0;
}

void KWeightingSection::Design(double f0_Hz, double q, double vh, double vb, double vl, double rate_Hz) {
  // Bilinear transform with k = tan(pi f0 / rate). Every coefficient is divided by a0, so the
  // recursion treats a0 as 1.
  const double k = std::tan(kPi * f0_Hz / rate_Hz);
  const double a0 = 1.0 + k / q + k * k;
  a1 = 2.0 * (k * k - 1.0) / a0;
  a2 = (1.0 - k / q + k * k) / a0;
  // vh, vb and vl weight the high, band and low parts. With vb = vl = 0 (the high-pass), b0 = b2 =
  // vh / a0 and b1 = -2 vh / a0.
  b0 = (vh + vb * k / q + vl * k * k) / a0;
  b1 = 2.0 * (vl * k * k - vh) / a0;
  b2 = (vh - vb * k / q + vl * k * k) / a0;
}

double KWeightingSection::Process(double x) {
  const double in = x + kAntiDenormal;
  // Direct form I. x1 and x2 keep the input with the offset added, so the offset stays inside the
  // feedforward path.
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
  // Example: at 48000 Hz the window is 19200 samples and a hop is 4800. The max(1, ...) keeps both
  // lengths positive for very low rates.
  window.length = std::max(1, static_cast<int32_t>(0.4 * rate_Hz));
  window.hopLength = std::max(1, static_cast<int32_t>(window.length * 0.25));
  window.ring.assign(static_cast<size_t>(window.length), 0.0);
  AllocateIntegratedGate(meter.gate);
  meter.gate.absoluteGate = -70.0;
  meter.gate.relativeGate = -10.0;
  // Clearing comes last so that the freshly allocated ring and gate start from the same zeroed
  // state that a later clear gives.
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
  gate.bins.Clear();
  gate.energySum = 0.0;
  gate.count = 0;
  gate.full = false;
  // -141 marks nothing stored yet, apart from the -144 given for silence.
  gate.absoluteGatedLoudness = gate.integratedLoudness = -141.0;
  meter.integratedLoudness.store(-141.0, std::memory_order_relaxed);
  meter.momentaryMaxPower.store(0.0, std::memory_order_relaxed);
}

void UpdateLoudnessWindowSum(PowerWindow& w, double power) {
  if (w.length <= 0) return;
  w.runningSum += power;
  // Until the ring wraps, the outgoing value is a zero left by the clear, so the sum simply grows.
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
    // Clamped at zero so that rounding drift in the running subtraction never gives a negative
    // power.
    w.runningSum = std::max(0.0, w.runningSum - outgoing);
    // The max takes the mean from before this sample's update, that is, the mean at the previous
    // step.
    if (w.hop) w.momentaryMaxPower = std::max(w.momentaryMaxPower, w.mean);
    w.mean = w.runningSum / w.length;
  } else {
    // The part of the window not yet filled counts as silence.
    w.mean = w.runningSum / w.length;
    // While the window fills, the maximum follows the partial mean rather than holding its largest
    // value.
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
    // The inverse of LoudnessOfPower. Example: a threshold of -23 gives a power of about 5.88e-3,
    // with bounds a relative 1e-9 either side of it.
    const double power = std::exp((threshold + 0.691) / 4.342944819);
    if (std::isfinite(power) && power > kSilentPower) {
      const double high = power * (1.0 + 1e-9);
      const double low = power * (1.0 - 1e-9);
      if (LoudnessOfPower(high) >= threshold) mPassAtOrAbove = high;
      // Each bound is kept only if it really tests as its side, so a bound that rounding puts on
      // the wrong side stays infinite.
      if (low > kSilentPower && !(LoudnessOfPower(low) >= threshold)) mFailAtOrBelow = low;
    }
  }
  bool operator()(double q) const {
    if (q >= mPassAtOrAbove) return true;
    // At or below the silence limit the loudness is a flat -144, so the fail bound says nothing
    // there.
    if (q <= mFailAtOrBelow && q > kSilentPower) return false;
    return LoudnessOfPower(q) >= mThreshold;
  }
  double PassAtOrAbove() const { return mPassAtOrAbove; }
  double FailAtOrBelow() const { return mFailAtOrBelow; }

  // Must equal the limit used in LoudnessOfPower, so that the bound checks agree with it.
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

// The sum and count of the stored blocks that pass. Every block in a bin above the one where
// they surely pass does; none below the one where they surely fail does (stored blocks are
// above the silence limit); the blocks of the bins between, one or two, are asked one by one.
// The count is exact; the sum, taken bin by bin, a rounding apart from one running sum.
GatedSum SumPassing(const IntegratedGate& gate, int32_t n, const RelativeGateTest& passes) {
  // If either bound is missing (for example, the threshold's power is not finite or is at or below
  // silence), every one of the n blocks is tested.
  if (!std::isfinite(passes.PassAtOrAbove()) || !std::isfinite(passes.FailAtOrBelow()))
    return AddPassing({}, gate.blocks.data(), 0, n, passes);
  const int32_t low = GateBins::BinOf(passes.FailAtOrBelow());
  const int32_t high = GateBins::BinOf(passes.PassAtOrAbove());
  GatedSum gated;
  // Since BinOf never puts a larger value in a lower bin, every block in a bin above `high`
  // exceeds PassAtOrAbove. Blocks below `low` lie under FailAtOrBelow and above the silence limit,
  // because the absolute gate stored them.
  gated.sum = gate.bins.SumAbove(high, gated.passed);
  for (int32_t bin = low; bin <= high; ++bin) {
    gate.bins.ForEachIn(bin, [&](int32_t slot) {
      const double q = gate.blocks[static_cast<std::size_t>(slot)];
      if (passes(q)) {
        gated.sum += q;
        ++gated.passed;
      }
    });
  }
  return gated;
}

} // namespace

static_assert(IntegratedGate::kCapacity <= GateBins::kMaxSlots);

void AllocateIntegratedGate(IntegratedGate& gate) {
  gate.blocks.assign(IntegratedGate::kCapacity, 0.0);
  gate.bins.Allocate(IntegratedGate::kCapacity);
  gate.energySum = 0.0;
  gate.count = 0;
  gate.full = false;
}

void UpdateIntegratedLoudness(IntegratedGate& gate, double power) {
  // A gate that was never allocated, or was freed, leaves the results untouched.
  if (gate.blocks.size() != static_cast<std::size_t>(IntegratedGate::kCapacity) ||
      gate.bins.Slots() != IntegratedGate::kCapacity)
    return;
  // Only blocks at or above the absolute gate enter. count is the ring position as well as the
  // fill level.
  if (LoudnessOfPower(power) >= gate.absoluteGate) {
    const int32_t slot = gate.count;
    const double oldest = gate.blocks[static_cast<size_t>(slot)];
    if (gate.full) {
      // Once the ring is full, the oldest block leaves the sum and its bin before its slot is
      // overwritten; it is the head of its bin's list.
      gate.energySum -= oldest;
      gate.bins.Remove(slot, oldest);
    }
    gate.energySum = std::max(0.0, gate.energySum) + power;
    gate.blocks[static_cast<size_t>(slot)] = power;
    gate.bins.Insert(slot, power);
    ++gate.count;
  }
  // Every block that passes or fails triggers a fresh computation from what is stored.
  const int32_t n = gate.full ? IntegratedGate::kCapacity : gate.count;
  if (n > 0) {
    gate.absoluteGatedLoudness = LoudnessOfPower(gate.energySum / n);
    const double threshold = gate.absoluteGatedLoudness + gate.relativeGate;
    const GatedSum gated = SumPassing(gate, n, RelativeGateTest(threshold));
    // With no block over the relative threshold the result is -144.
    gate.integratedLoudness = gated.passed > 0 ? LoudnessOfPower(gated.sum / gated.passed) : -144.0;
  } else {
    // With nothing stored this copies -141 after a clear.
    gate.absoluteGatedLoudness = gate.integratedLoudness;
  }
  // The wrap comes after the computation, so the block that fills the ring still counts n =
  // kCapacity; the next block takes slot 0.
  if (gate.count >= IntegratedGate::kCapacity) {
    gate.count = 0;
    gate.full = true;
  }
}

void ProcessLoudnessMeter(LoudnessMeter& meter, bool measuring, double left, double right) {
  // Goes through the block path, so one sample publishes its results at once.
  ProcessLoudnessBlock(meter, measuring, &left, &right, 1);
}

namespace {

std::array<KWeightingSection*, 2> Shelves(LoudnessMeter& m) { return {&m.shelfLeft, &m.shelfRight}; }
std::array<KWeightingSection*, 2> HighPasses(LoudnessMeter& m) { return {&m.highPassLeft, &m.highPassRight}; }

// One meter, its two channels in the lanes of a pair.
class MeterRun {
public:
  MeterRun(LoudnessMeter& meter, bool measuring)
      : mMeter(meter), mShelf(Shelves(meter)), mHighPass(HighPasses(meter)), mWindow(meter, measuring) {}
  void Step(double left, double right) {
    Pair k = {left, right};
    // The shelf comes before the high-pass, and the two channels' squares are added with equal
    // weight.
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
  KWeightingLanes<Pair, 2> mShelf;
  KWeightingLanes<Pair, 2> mHighPass;
  MomentaryWindowRun mWindow;
};

} // namespace

void ProcessLoudnessBlock(LoudnessMeter& meter, bool measuring, const double* left, const double* right,
                          int32_t frames) {
  // A freed meter has length 0 and returns here without publishing anything.
  if (meter.momentary.length <= 0 || frames <= 0) return;
  MeterRun run(meter, measuring);
  for (int32_t i = 0; i < frames; ++i) run.Step(left[i], right[i]);
  run.Finish();
}

void FreeLoudnessMeter(LoudnessMeter& meter) {
  // Assigning empties releases the storage. With length 0 and no gate slots, processing and gate
  // updates return early until InitLoudnessMeter runs again.
  meter.momentary.ring = {};
  meter.gate.blocks = {};
  meter.gate.bins = {};
  meter.momentary.length = 0;
}

} // namespace ferrolith
