#pragma once
// Linear-phase power-of-two resampler: a cascade of 2x half-band stages, the stage next to the
// base rate carrying the steep filter and the later ones (at higher rates, with ever wider
// transition bands) only a few taps each.
//
// Contract (as the oversampler relies on it): `process` gives nothing until the resampler's own
// delay has filled, then exactly `factor` samples per input sample (up) or one per `factor` input
// samples (down); `clear` returns it to silence and to that initial state.
//
// Figures at every factor: flat to 0.455 x base rate, at least 136 dB stop-band attenuation
// wherever an image (up) or an alias (down) would land below 0.455 x base rate, so the transition
// band is 9 % of the base rate around its Nyquist frequency. An up-sampler followed by the
// down-sampler of the same factor delays by exactly RoundTripLatency(factor) base-rate samples.
//
// Not thread-safe; allocates only in the constructor.

#include <cstddef>
#include <memory>
#include <vector>

#include "HalfBandKernel.h"

namespace resampler {
class HalfBandUpStage;
class HalfBandDownStage;
} // namespace resampler

class Resampler {
public:
  enum class Direction { kUp, kDown };
  static constexpr int kMaxFactor = 256;

  // factor: 1, 2, 4, ..., 256 (others are rounded down to a power of two and clamped).
  // maxInputLength: the largest count one `process` call may pass.
  Resampler(Direction direction, int factor, int maxInputLength);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Resamples count input samples into output, which must hold count x factor (up) or
  // count / factor + 1 (down) samples; returns the number written.
  int process(const double* input, int count, double* output);
  void clear();

  int Factor() const { return mFactor; }
  Direction GetDirection() const { return mDirection; }
  size_t BytesUsed() const;
  // The kernel build of every stage (the widest the processor runs unless set); one the processor
  // lacks is ignored.
  void SetKernelPath(resampler::KernelPath path);

  // Delay of up-sampling followed by down-sampling at this factor, in base-rate samples.
  static int RoundTripLatency(int factor);

private:
  int RunUp(const double* input, int count, double* output);
  void UpFrom(int stage, int count, double* output);
  int RunDown(const double* input, int count, double* output);
  int RunDownFused(const double* input, int count, double* output);
  int Drop(double* output, int produced, int unit);

  Direction mDirection;
  int mFactor;
  int mNumStages;
  int mChunk; // base-rate samples (up) or factor x base-rate samples (down) per pass
  int mPrimingOutputs;
  int mPrimingLeft;
  std::vector<std::unique_ptr<resampler::HalfBandUpStage>> mUpStages;     // base rate first
  std::vector<std::unique_ptr<resampler::HalfBandDownStage>> mDownStages; // highest rate first
  std::vector<double> mScratchA;                                          // down-sampling only: between its stages
  std::vector<double> mScratchB;
};
