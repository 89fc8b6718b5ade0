#pragma once
// Three-band linear-phase splitter: symmetric FIR kernels with the magnitude responses of the IIR
// CrossoverBank's three bands, run through the FFT convolver as six channels (three bands x
// left, right). The split delays by 1.5 kernel lengths at the processing rate, 3072 base-rate
// samples at every oversampling factor.
//
// The kernels are designed from the bands' exact magnitudes (which add up to one for
// Linkwitz-Riley filters) and then windowed symmetrically. Windowing the three kernels alike keeps
// their sum a pure delay, so the bands always add back to the input. (Measuring the IIR impulse
// responses and windowing those instead smears each band differently and leaves the sum up to
// 1.5 dB uneven near a low crossover at 48 dB per octave.)
//
// Threading: Prepare and Release allocate (main thread, on an instance the audio thread is not
// using: under the processing lock, or a spare prepared for a change of factor). Build,
// RestartStream and Split allocate nothing, so they may run on the audio thread; so may moving
// or swapping whole instances.

#include <array>
#include <cstdint>
#include <vector>

#include "CrossoverBank.h"
#include "FFTConvolver.h"
#include "ImpulseBuffer.h"

class LinearPhaseCrossover {
public:
  static constexpr int32_t kBaseKernelLength = 2048;
  static constexpr int32_t kMaxFactor = 256;
  static constexpr int32_t kChannels = 6; // low L, low R, mid L, mid R, high L, high R

  LinearPhaseCrossover();

  // Sizes everything for base rate, factor and blocks of up to maxBlock base-rate samples, and
  // forces the next Build. A change of rate or factor also restarts the convolver's stream.
  void Prepare(double rate, int32_t factor, int32_t maxBlock);
  // Frees all buffers; Prepare must run again before the crossover is used.
  void Release();

  // Rebuilds and loads the kernels when slope or a frequency changed or a rebuild was forced.
  void Build(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz);
  // Drops all audio in the convolver and pre-fills it with silence (for example when the
  // linear-phase split comes back into use), so that no stale audio is heard.
  void RestartStream();
  void ForceRebuild() { rebuildRequested = true; }

  // Splits frames samples (at the processing rate) into the six band outputs.
  void Split(const double* left, const double* right, int32_t frames);
  const double* BandOutput(int32_t channel) const { return bandOutputs[static_cast<size_t>(channel)].data(); }

  int32_t KernelLength() const { return kernelLength; }
  const double* Kernel(int32_t band) const { return impulse.channels[static_cast<size_t>(2 * band)].data(); }
  // Delay of the split in base-rate samples.
  int32_t LatencySamples() const;
  size_t BytesUsed() const;

private:
  void DesignMagnitudes(int32_t slopeIndex);
  void MakeLinearPhaseKernel(std::vector<double>& kernel);
  void LoadKernels();
  void PreRoll();

  FFTConvolver convolver;
  ImpulseBuffer impulse; // the kernels: low, low, mid, mid, high, high
  int32_t kernelLength = kBaseKernelLength;
  std::vector<double> fftScratch;
  std::vector<int32_t> binOrder; // frequency bin at each position of the FFT's permuted order
  double rate = -1.0;
  int32_t factor = -1;
  int32_t maxFrames = 0;
  CrossoverBank bank;
  double crossover1 = -1.0;
  double crossover2 = -1.0;
  int32_t slope = -1;
  bool rebuildRequested = true;
  bool restartRequested = true;
  std::array<std::vector<double>, kChannels> bandOutputs;
};
