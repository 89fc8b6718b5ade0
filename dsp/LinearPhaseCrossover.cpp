/*
 * Runs the three-band linear-phase split on the audio path. Prepare sizes the buffers and loads
 * silent kernels, Build designs kernels in place, and Adopt takes kernels that a background design
 * produced, swapping them with the set's. Each of these finishes any stream restart that a change
 * of rate or factor requested. Split then feeds each block in as six convolver channels and copies
 * the six band outputs out.
 */
#include "LinearPhaseCrossover.h"

#include <algorithm>
#include <utility>

#include "ComplexFFT.h"

LinearPhaseCrossover::LinearPhaseCrossover() { InitFFTTables(); }

void LinearPhaseCrossover::Prepare(double rate_, int32_t factor_, int32_t maxBlock) {
  kernels.Prepare(rate_, factor_);
  // This compares before rate and factor are overwritten, and kernels.Factor() is already rounded
  // by kernels.Prepare. So asking for factor 6 while the stored factor is 4 rounds to 4 and is no
  // change.
  if (rate_ != rate || kernels.Factor() != factor) restartRequested = true;
  rate = rate_;
  factor = kernels.Factor();
  // maxBlock is in base-rate samples. For example, 512 at factor 4 gives 2048 processing-rate
  // frames per Split.
  maxFrames = std::max(maxBlock, 1) * factor;
  for (auto& band : bandOutputs) band.assign(static_cast<size_t>(maxFrames), 0.0);
  // Size the convolver now (silent kernels transform to nothing), so that loading real ones
  // later only overwrites.
  convolver.SetImpulse(kernels.Impulse(), 2 * kernels.KernelLength());
  convolver.Reserve(maxFrames);
  if (restartRequested) {
    convolver.ForgetChannelCount();
    RestartStream();
  }
}

void LinearPhaseCrossover::Release() {
  *this = LinearPhaseCrossover();
}

void LinearPhaseCrossover::RestartStream() {
  convolver.Reset();
  PreRoll();
  restartRequested = false;
}

// One kernel length of silence on every channel: from then on every block of n added samples
// yields n output samples.
void LinearPhaseCrossover::PreRoll() {
  // The zeros are static, so PreRoll allocates nothing. Each Add takes at most 1024 samples, so a
  // kernel of 8192 samples goes in as eight chunks.
  static const std::array<double, 1024> zeros{};
  std::array<const double*, kChannels> pointers;
  pointers.fill(zeros.data());
  for (int32_t done = 0; done < kernels.KernelLength();) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(zeros.size()), kernels.KernelLength() - done);
    convolver.Add(pointers.data(), n, kChannels);
    done += n;
  }
}

void LinearPhaseCrossover::Build(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz) {
  // A factor below 1 means Prepare has not run.
  if (factor < 1 || Matches(slopeIndex, crossover1_Hz, crossover2_Hz)) return;
  kernels.Design(slopeIndex, crossover1_Hz, crossover2_Hz);
  convolver.SetImpulse(kernels.Impulse(), 2 * kernels.KernelLength());
  if (restartRequested) RestartStream();
}

LinearPhaseKernelRequest LinearPhaseCrossover::RequestFor(int32_t slopeIndex, double crossover1_Hz,
                                                          double crossover2_Hz) const {
  // This captures the current rate and factor, so a set designed from it passes Adopt's checks
  // unless Prepare has changed them since.
  return {rate, factor, slopeIndex, crossover1_Hz, crossover2_Hz};
}

bool LinearPhaseCrossover::Adopt(LinearPhaseKernelSet& set) {
  // A set for another rate or factor has kernels of another length. It is refused and the current
  // kernels stay.
  if (factor < 1 || !set.kernels.Designed() || set.kernels.Rate() != rate || set.kernels.Factor() != factor)
    return false;
  if (!convolver.SwapKernels(set.spectra)) return false;
  // After the swap the set holds the old kernels, which the caller hands back to the worker to be
  // freed.
  std::swap(kernels, set.kernels);
  if (restartRequested) RestartStream();
  return true;
}

void LinearPhaseCrossover::Split(const double* left, const double* right, int32_t frames) {
  // The clamp keeps the band buffers, which Prepare sized to maxFrames, from being overrun.
  frames = std::clamp(frames, 0, maxFrames);
  const double* channels[kChannels] = {left, right, left, right, left, right};
  convolver.Add(channels, frames, kChannels);
  const int32_t available = std::min(frames, convolver.Avail(frames, false));
  const auto& outputs = convolver.Get();
  // Output short of frames is right-aligned: the first head samples of every band are zeros.
  const int32_t head = frames - available;
  for (int32_t c = 0; c < kChannels; ++c) {
    double* band = bandOutputs[static_cast<size_t>(c)].data();
    std::fill(band, band + head, 0.0);
    if (available > 0 && outputs[static_cast<size_t>(c)] != nullptr)
      std::copy(outputs[static_cast<size_t>(c)], outputs[static_cast<size_t>(c)] + available, band + head);
  }
  convolver.Advance(available);
}

int32_t LinearPhaseCrossover::LatencySamples() const {
  if (factor < 1) return 0;
  // The kernel centre sits KernelLength/2 in, because MakeLinearPhaseKernel centres it there; half
  // the convolver's FFT size is added to that. Both are at the processing rate, and dividing by
  // factor turns them into base-rate samples.
  return (convolver.FftSize() / 2 + kernels.KernelLength() / 2) / factor;
}

size_t LinearPhaseCrossover::BytesUsed() const {
  // sizeof(*this) already holds the member objects, and LinearPhaseKernels::BytesUsed starts from
  // its own sizeof(*this). Each member's sizeof is therefore taken off so it is not counted twice.
  size_t bytes = sizeof(*this) + convolver.BytesUsed() - sizeof(convolver) + kernels.BytesUsed() - sizeof(kernels);
  for (const auto& band : bandOutputs) bytes += band.capacity() * sizeof(double);
  return bytes;
}
