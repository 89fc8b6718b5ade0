#include "LinearPhaseCrossover.h"

#include <algorithm>
#include <utility>

#include "ComplexFFT.h"
#include "LargePages.h"
#include "PreparationStop.h"

namespace ferrolith {

LinearPhaseCrossover::LinearPhaseCrossover() {
  InitFFTTables();
  mConvolver.SpreadWork(true, 2); // the bands of one side take the same input
}

void LinearPhaseCrossover::Prepare(double rate, int32_t factor, int32_t maxBlock) {
  mKernels.Prepare(rate, factor);
  SizeStream(rate, mKernels.Factor(), mKernels.KernelLength(), maxBlock);
  // Silent kernels transform to nothing, but this sizes their spectra, so that loading real ones
  // later only overwrites.
  mConvolver.SetImpulse(mKernels.Impulse(), LinearPhaseKernels::FftSizeFor(mKernels.KernelLength()),
                        WorkSpread::kFewCores);
}

void LinearPhaseCrossover::PrepareBuilt(double rate, int32_t factor, int32_t maxBlock, int32_t slopeIndex,
                                        double crossover1_Hz, double crossover2_Hz) {
  const int32_t kernelFactor = LinearPhaseKernels::FactorFor(factor);
  const int32_t kernelLength = kBaseKernelLength * kernelFactor;
  // The kernels (design and transforms) and the stream's buffers do not depend on each other:
  // built side by side, the kernels are loaded once both are done.
  ConvolverKernels spectra;
  RunInParallel(2, [&](int32_t job) {
    if (job == 0) {
      mKernels.Prepare(rate, factor);
      mKernels.Design(slopeIndex, crossover1_Hz, crossover2_Hz, WorkSpread::kFewCores);
      mKernels.ReleaseScratch();
      FFTConvolver::TransformImpulse(mKernels.Impulse(), LinearPhaseKernels::FftSizeFor(kernelLength), spectra,
                                     WorkSpread::kFewCores);
    } else {
      SizeStream(rate, kernelFactor, kernelLength, maxBlock);
    }
  });
  // The spectra were made for the stream just sized; should they not fit it, the kernels are
  // transformed again in place rather than left out (a split that reports kernels and plays
  // silence).
  if (!mConvolver.SwapKernels(spectra))
    mConvolver.SetImpulse(mKernels.Impulse(), LinearPhaseKernels::FftSizeFor(kernelLength), WorkSpread::kFewCores);
}

void LinearPhaseCrossover::SizeStream(double rate, int32_t factor, int32_t kernelLength, int32_t maxBlock) {
  if (rate != mRate || factor != mFactor) mRestartRequested = true;
  mRate = rate;
  mFactor = factor;
  mMaxFrames = std::max(maxBlock, 1) * mFactor;
  for (auto& band : mBandOutputs) {
    ReserveOnLargePages(band, static_cast<size_t>(mMaxFrames));
    band.assign(static_cast<size_t>(mMaxFrames), 0.0);
  }
  mConvolver.SizeStream(LinearPhaseKernels::FftSizeFor(kernelLength), kernelLength);
  mConvolver.Reserve(mMaxFrames);
  if (mRestartRequested) {
    mConvolver.ForgetChannelCount();
    RestartStream();
  }
}

void LinearPhaseCrossover::Release() { *this = LinearPhaseCrossover(); }

void LinearPhaseCrossover::RestartStream() {
  if (!IsPrepared()) return;
  mConvolver.Reset();
  PreRoll();
  mRestartRequested = false;
}

// One kernel length of silence on every channel, the convolver's FFT size: from then on every
// block of n added samples yields n output samples, each half kernel's work spread over the
// arrival of the next.
void LinearPhaseCrossover::PreRoll() {
  static const std::array<double, 1024> zeros{};
  std::array<const double*, kChannels> pointers;
  pointers.fill(zeros.data());
  for (int32_t done = 0; done < mConvolver.ImpulseLength();) {
    ThrowIfPreparationAbandoned(); // half a million samples per channel at 256x
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(zeros.size()), mConvolver.ImpulseLength() - done);
    mConvolver.Add(pointers.data(), n, kChannels);
    done += n;
  }
}

void LinearPhaseCrossover::Build(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz, WorkSpread spread) {
  if (mFactor < 1 || Matches(slopeIndex, crossover1_Hz, crossover2_Hz)) return;
  mKernels.Design(slopeIndex, crossover1_Hz, crossover2_Hz, spread);
  mKernels.ReleaseScratch();
  mConvolver.SetImpulse(mKernels.Impulse(), LinearPhaseKernels::FftSizeFor(mKernels.KernelLength()), spread);
  if (mRestartRequested) RestartStream();
}

LinearPhaseKernelRequest LinearPhaseCrossover::RequestFor(int32_t slopeIndex, double crossover1_Hz,
                                                          double crossover2_Hz) const {
  return {mRate, mFactor, slopeIndex, crossover1_Hz, crossover2_Hz};
}

bool LinearPhaseCrossover::Adopt(LinearPhaseKernelSet& set) {
  if (mFactor < 1 || !set.whole || !set.kernels.Designed() || set.kernels.Rate() != mRate ||
      set.kernels.Factor() != mFactor)
    return false;
  if (!mConvolver.ChangeKernels(set.spectra)) return false;
  std::swap(mKernels, set.kernels);
  set.whole = false;
  if (mRestartRequested) RestartStream();
  return true;
}

bool LinearPhaseCrossover::ReturnReplacedKernels(LinearPhaseKernelSet& set) {
  if (!mConvolver.GiveBackReplacedKernels(set.spectra)) return false;
  // The spectra this crossover replaced belong to the design Adopt gave the set; a crossover that
  // took the place of that one since has none to give.
  set.whole = set.kernels.Designed() && !set.spectra.spectra.empty();
  return true;
}

void LinearPhaseCrossover::Split(const double* left, const double* right, int32_t frames) {
  frames = std::clamp(frames, 0, mMaxFrames);
  const double* channels[kChannels] = {left, right, left, right, left, right};
  mConvolver.Add(channels, frames, kChannels);
  const int32_t available = std::min(frames, mConvolver.Avail(frames, false));
  const auto& outputs = mConvolver.Get();
  const int32_t head = frames - available;
  for (int32_t c = 0; c < kChannels; ++c) {
    double* band = mBandOutputs[static_cast<size_t>(c)].data();
    std::fill(band, band + head, 0.0);
    if (available > 0 && outputs[static_cast<size_t>(c)] != nullptr)
      std::copy(outputs[static_cast<size_t>(c)], outputs[static_cast<size_t>(c)] + available, band + head);
  }
  mConvolver.Advance(available);
}

int32_t LinearPhaseCrossover::LatencySamples() const {
  if (mFactor < 1) return 0;
  return (mConvolver.ImpulseLength() + mKernels.KernelLength() / 2) / mFactor;
}

size_t LinearPhaseCrossover::BytesUsed() const {
  size_t bytes = sizeof(*this) + mConvolver.BytesUsed() - sizeof(mConvolver) + mKernels.BytesUsed() - sizeof(mKernels);
  for (const auto& band : mBandOutputs) bytes += band.capacity() * sizeof(double);
  return bytes;
}

} // namespace ferrolith
