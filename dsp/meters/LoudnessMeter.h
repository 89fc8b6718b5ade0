#pragma once
// Loudness after ITU-R BS.1770 for a stereo signal at the base rate: K-weighting, the 0.4 s
// momentary mean square evaluated every 0.1 s, its largest value, and the gated integrated
// loudness (absolute gate -70 LUFS, relative gate -10 LU) over up to the last hour.
//
// Threading: written on the audio thread; the two published results may be read from any
// thread at any time.

#include <atomic>
#include <cstdint>
#include <vector>

#include "LoudnessGateBins.h"

namespace ferrolith {

// Loudness of a mean square: 10 log10 p - 0.691, -144 for silence.
double LoudnessOfPower(double power);

struct KWeightingSection {
  // Enters input and output so that decaying states never turn denormal.
  static constexpr double kAntiDenormal = 1e-25;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;

  // The high-shelf (vb != 0) or high-pass section of the K filter for rate_Hz.
  void Design(double f0_Hz, double q, double vh, double vb, double vl, double rate_Hz);
  double Process(double x);
};

struct PowerWindow {
  std::vector<double> ring;
  int32_t length = 0;
  int32_t position = 0;
  double runningSum = 0.0;
  double mean = 0.0;
  double momentaryMaxPower = 0.0;
  bool full = false;
  bool hop = false;
  int32_t hopCounter = 0;
  int32_t hopLength = 0;
};

struct IntegratedGate {
  static constexpr int32_t kCapacity = 36000; // one hour of 0.1 s hops
  double energySum = 0.0;
  double absoluteGatedLoudness = -141.0;
  std::vector<double> blocks;
  // The stored blocks again, sorted by their mean squares for the relative gate's sum.
  GateBins bins;
  int32_t count = 0;
  bool full = false;
  double integratedLoudness = -141.0;
  double absoluteGate = -70.0;
  double relativeGate = -10.0;
};

struct LoudnessMeter {
  KWeightingSection shelfLeft, shelfRight, highPassLeft, highPassRight;
  PowerWindow momentary;
  IntegratedGate gate;
  // Published copies of the results for readers on other threads.
  std::atomic<double> integratedLoudness{-141.0}; // LUFS; -141 until a block was stored
  std::atomic<double> momentaryMaxPower{0.0};     // mean square; LoudnessOfPower gives LUFS
};

// Designs the filters and sizes the windows for rate_Hz (allocates), then clears.
void InitLoudnessMeter(LoudnessMeter& meter, double rate_Hz);
// Clears filter states and results; keeps coefficients and sizes.
void ClearLoudnessMeter(LoudnessMeter& meter);
// One stereo sample; the integrated value only advances while measuring.
void ProcessLoudnessMeter(LoudnessMeter& meter, bool measuring, double left, double right);
// The same for a run of samples; the published results are written once, at its end.
void ProcessLoudnessBlock(LoudnessMeter& meter, bool measuring, const double* left, const double* right,
                          int32_t frames);
// (Two meters side by side, with the output's level envelopes: MeterOutputPass.)
void UpdateLoudnessWindowSum(PowerWindow& window, double power);
// Sizes the gate's ring and bins (allocates) and empties them.
void AllocateIntegratedGate(IntegratedGate& gate);
void UpdateIntegratedLoudness(IntegratedGate& gate, double power);
void FreeLoudnessMeter(LoudnessMeter& meter);

} // namespace ferrolith
