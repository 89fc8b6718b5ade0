#pragma once
// Three-band linear-phase splitter: the band kernels of LinearPhaseKernels run through the FFT
// convolver as six channels (three bands x left, right), in blocks of half a kernel whose work is
// spread over the host's blocks. The split delays by 1.5 kernel lengths at the processing rate,
// 3072 base-rate samples at every oversampling factor.
//
// A crossover holds nothing until Prepare: an engine keeps one prepared only while its chain
// uses the split (at 256x a prepared crossover holds over 100 MiB).
//
// Threading: Prepare, PrepareBuilt, Build and Release allocate and may start threads (main thread,
// on an instance the audio thread is not using: under the processing lock, or a spare prepared
// for a change of factor); Build allocates only the design's scratch, freed before it returns.
// Adopt, RestartStream and Split allocate nothing, so they may run on the audio thread; so may
// moving or swapping whole instances. Build takes long at high factors: while the stream runs,
// kernels are designed elsewhere into a LinearPhaseKernelSet and adopted between blocks.

#include <array>
#include <cstdint>
#include <vector>

#include "FFTConvolver.h"
#include "LinearPhaseKernels.h"
#include "ParallelWork.h"

namespace ferrolith {

class LinearPhaseCrossover {
public:
  static constexpr int32_t kBaseKernelLength = LinearPhaseKernels::kBaseKernelLength;
  static constexpr int32_t kMaxFactor = LinearPhaseKernels::kMaxFactor;
  static constexpr int32_t kChannels = LinearPhaseKernels::kChannels;
  // Delay of the split in base-rate samples, whatever the rate and factor: the convolver's (one
  // kernel length: a block of half a kernel gathered, then worked on while the next arrives) and
  // half a kernel.
  static constexpr int32_t kLatencySamples = kBaseKernelLength + kBaseKernelLength / 2;

  LinearPhaseCrossover();

  // Sizes everything for base rate, factor and blocks of up to maxBlock base-rate samples, and
  // silences the kernels until the next Build. A change of rate or factor also restarts the
  // convolver's stream.
  void Prepare(double rate, int32_t factor, int32_t maxBlock);
  // Prepare and Build in one, transforming the kernels once (the long part at high factors),
  // with the kernels and the stream's buffers built side by side on a few cores.
  void PrepareBuilt(double rate, int32_t factor, int32_t maxBlock, int32_t slopeIndex, double crossover1_Hz,
                    double crossover2_Hz);
  // Frees all buffers; Prepare must run again before the crossover is used.
  void Release();
  bool IsPrepared() const { return mFactor >= 1; }

  // Designs and loads the kernels unless they are already designed for these settings; with
  // kFewCores the design and the transforms are spread over a few cores.
  void Build(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz,
             WorkSpread spread = WorkSpread::kCallerOnly);
  // Loaded kernels designed for these settings.
  bool Matches(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz) const {
    return mKernels.Matches(slopeIndex, crossover1_Hz, crossover2_Hz);
  }
  // Some kernels were loaded since Prepare (before that the split is silent).
  bool HasKernels() const { return mKernels.Designed(); }
  // What a kernel design for this crossover's rate and factor asks for.
  LinearPhaseKernelRequest RequestFor(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz) const;
  // Takes in kernels designed elsewhere for this rate and factor while the stream goes on: they
  // take over at the start of the convolver's next block, which fades to them (FFTConvolver::
  // ChangeKernels). `set` gets the old design at once and the old spectra once the fade is done
  // (ReturnReplacedKernels); until then it is not whole. False, and nothing changed, when the set
  // was designed for another rate or factor or not at all, or a change is still under way.
  bool Adopt(LinearPhaseKernelSet& set);
  // Once no change is under way, gives `set` (the one Adopt took the kernels of) the spectra the
  // last change replaced, so that the thread that owns the set frees or reuses them, and returns
  // true; false while the fade still needs them. Allocates and frees nothing.
  bool ReturnReplacedKernels(LinearPhaseKernelSet& set);
  // Drops all audio in the convolver and pre-fills it with silence (for example when the
  // linear-phase split comes back into use), so that no stale audio is heard. Nothing to do
  // before Prepare.
  void RestartStream();

  // Splits frames samples (at the processing rate) into the six band outputs.
  void Split(const double* left, const double* right, int32_t frames);
  const double* BandOutput(int32_t channel) const { return mBandOutputs[static_cast<size_t>(channel)].data(); }

  int32_t KernelLength() const { return mKernels.KernelLength(); }
  const double* Kernel(int32_t band) const { return mKernels.Kernel(band); }
  // Delay of the split in base-rate samples.
  int32_t LatencySamples() const;
  size_t BytesUsed() const;

private:
  // Everything but the kernels: the band outputs and the convolver's stream for kernels of
  // kernelLength samples, restarted when rate or factor changed. Touches no kernel.
  void SizeStream(double rate, int32_t factor, int32_t kernelLength, int32_t maxBlock);
  void PreRoll();

  FFTConvolver mConvolver;
  LinearPhaseKernels mKernels; // the loaded kernels' design
  double mRate = -1.0;
  int32_t mFactor = -1;
  int32_t mMaxFrames = 0;
  bool mRestartRequested = true;
  std::array<std::vector<double>, kChannels> mBandOutputs;
};

} // namespace ferrolith
