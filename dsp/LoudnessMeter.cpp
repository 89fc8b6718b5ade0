#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>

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
    double sum = 0.0;
    int32_t passed = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double q = gate.blocks[static_cast<size_t>(i)];
      if (LoudnessOfPower(q) >= threshold) {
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
  const double kl = meter.highPassLeft.Process(meter.shelfLeft.Process(left));
  const double kr = meter.highPassRight.Process(meter.shelfRight.Process(right));
  auto& window = meter.momentary;
  UpdateLoudnessWindowSum(window, kl * kl + kr * kr);
  meter.momentaryMaxPower.store(window.momentaryMaxPower, std::memory_order_relaxed);
  // Gating blocks are whole 0.4 s windows, as the standard defines them; the hops of the
  // first, partly filled window would pull the integrated value down.
  if (measuring && window.hop && window.full) {
    UpdateIntegratedLoudness(meter.gate, window.mean);
    meter.integratedLoudness.store(meter.gate.integratedLoudness, std::memory_order_relaxed);
  }
}

void FreeLoudnessMeter(LoudnessMeter& meter) {
  meter.momentary.ring = {};
  meter.gate.blocks = {};
  meter.momentary.length = 0;
}
