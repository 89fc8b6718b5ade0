#pragma once
// The design of the linear-phase splitter's three band kernels for one rate and factor:
// symmetric FIR kernels with the magnitude responses of the IIR CrossoverBank's three bands.
//
// The kernels are designed from the bands' exact magnitudes (which add up to one for
// Linkwitz-Riley filters) and then windowed symmetrically. Windowing the three kernels alike keeps
// their sum a pure delay, so the bands always add back to the input. (Measuring the IIR impulse
// responses and windowing those instead smears each band differently and leaves the sum up to
// 1.5 dB uneven near a low crossover at 48 dB per octave.)
//
// Prepare, Release and Design allocate; Design takes long at high factors (it is the cost of a
// crossover change in the linear-phase chain). The design's scratch (10 MiB at 256x) exists only
// from a Design until ReleaseScratch, so that kernels in use hold none. Moving or swapping whole
// instances allocates nothing.

#include <cstdint>
#include <vector>

#include "CrossoverBank.h"
#include "FFTConvolver.h"
#include "ImpulseBuffer.h"
#include "ParallelWork.h"

namespace ferrolith {

// What a kernel design is for.
struct LinearPhaseKernelRequest {
  double rate = 0.0; // base rate
  int32_t factor = 0;
  int32_t slope = 0;
  double crossover1_Hz = 0.0;
  double crossover2_Hz = 0.0;
  bool operator==(const LinearPhaseKernelRequest&) const = default;
};

class LinearPhaseKernels {
public:
  static constexpr int32_t kBaseKernelLength = 2048;
  static constexpr int32_t kMaxFactor = 256;
  static constexpr int32_t kBands = 3;
  static constexpr int32_t kChannels = 2 * kBands; // low L, low R, mid L, mid R, high L, high R

  // The factor kernels are designed for: a power of two up to 256, rounded down.
  static int32_t FactorFor(int32_t factor);
  // The convolver's FFT size for kernels of the given length: two partitions of half a kernel, so
  // that each half block's work can be spread over the arrival of the next within the split's
  // delay of one kernel length.
  static constexpr int32_t FftSizeFor(int32_t kernelLength) { return kernelLength; }
  // Sizes the kernels for base rate and FactorFor(factor) and silences them (on a few cores).
  void Prepare(double rate, int32_t factor);
  void Release() { *this = LinearPhaseKernels(); }

  // Designs the band kernels (one per band: left and right alike), making the design's scratch
  // when it is not there; kFewCores starts threads.
  void Design(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz,
              WorkSpread spread = WorkSpread::kCallerOnly);
  // Frees the design's scratch; the kernels stay.
  void ReleaseScratch();
  // The last Design was for these settings (exact comparison: a NaN never matches).
  bool Matches(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz) const {
    return mDesigned && slopeIndex == mSlope && crossover1_Hz == mCrossover1 && crossover2_Hz == mCrossover2;
  }
  bool Designed() const { return mDesigned; }

  double Rate() const { return mRate; }
  int32_t Factor() const { return mFactor; }
  int32_t KernelLength() const { return mKernelLength; }
  // The kernels of the six channels the splits feed: left, right, left, right, ...
  ImpulseView Impulse() const;
  const double* Kernel(int32_t band) const { return mImpulse.channels[static_cast<size_t>(band)].data(); }
  size_t BytesUsed() const;

private:
  void PrepareScratch(WorkSpread spread);
  void DesignMagnitudes(int32_t slopeIndex, WorkSpread spread);
  void MakeLinearPhaseKernel(std::vector<double>& kernel);

  ImpulseBuffer mImpulse; // the kernels: low, mid, high
  int32_t mKernelLength = kBaseKernelLength;
  std::vector<double> mFftScratch;
  std::vector<int32_t> mBinOrder; // frequency bin at each position of the FFT's permuted order
  double mRate = -1.0;
  int32_t mFactor = -1;
  CrossoverBank mBank;
  double mCrossover1 = -1.0;
  double mCrossover2 = -1.0;
  int32_t mSlope = -1;
  bool mDesigned = false;
};

// Kernels designed and transformed for the convolver, ready to be swapped into a running
// LinearPhaseCrossover of the same rate and factor (without the design's scratch).
struct LinearPhaseKernelSet {
  // Allocates, reusing the storage of an earlier design of the same rate and factor.
  void Design(const LinearPhaseKernelRequest& request);
  void Release();
  // A design stopped under way (its kernels or spectra half made) matches nothing.
  bool Matches(const LinearPhaseKernelRequest& request) const;

  LinearPhaseKernels kernels;
  ConvolverKernels spectra;
  // Kernels and spectra describe the same finished design (also after swapping them with a
  // crossover's, whose are finished too).
  bool whole = false;
};

} // namespace ferrolith
