#include "LinearPhaseCrossover.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "ComplexFFT.h"

LinearPhaseCrossover::LinearPhaseCrossover() { InitFFTTables(); }

void LinearPhaseCrossover::Prepare(double rate_, int32_t factor_, int32_t maxBlock) {
  int32_t powerOfTwo = 1;
  while (powerOfTwo < kMaxFactor && powerOfTwo * 2 <= factor_) powerOfTwo *= 2;
  factor_ = powerOfTwo;
  if (rate_ != rate || factor_ != factor) restartRequested = true;
  rate = rate_;
  factor = factor_;
  kernelLength = kBaseKernelLength * factor;
  maxFrames = std::max(maxBlock, 1) * factor;
  const size_t n = static_cast<size_t>(kernelLength);
  fftScratch.assign(2 * n, 0.0);
  binOrder.resize(n);
  for (size_t p = 0; p < n; ++p) binOrder[p] = FFTBinOfPosition(static_cast<int32_t>(p), kernelLength);
  for (auto& band : bandOutputs) band.assign(static_cast<size_t>(maxFrames), 0.0);
  ResetCrossoverBank(bank);
  // Size the convolver now (silent kernels transform to nothing), so that loading real ones
  // later only overwrites.
  impulse.SetChannels(kChannels);
  impulse.SetLength(kernelLength);
  for (auto& channel : impulse.channels) std::fill(channel.begin(), channel.end(), 0.0);
  convolver.SetImpulse(impulse, 2 * kernelLength);
  convolver.Reserve(maxFrames);
  if (restartRequested) {
    convolver.ForgetChannelCount();
    RestartStream();
  }
  rebuildRequested = true;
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
  static const std::array<double, 1024> zeros{};
  std::array<const double*, kChannels> pointers;
  pointers.fill(zeros.data());
  for (int32_t done = 0; done < kernelLength;) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(zeros.size()), kernelLength - done);
    convolver.Add(pointers.data(), n, kChannels);
    done += n;
  }
}

void LinearPhaseCrossover::Build(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz) {
  if (factor < 1) return; // not prepared
  if (crossover1_Hz == crossover1 && crossover2_Hz == crossover2 && slopeIndex == slope && !rebuildRequested)
    return;
  rebuildRequested = false;
  crossover1 = crossover1_Hz;
  crossover2 = crossover2_Hz;
  slope = slopeIndex;

  ResetCrossoverBank(bank);
  SetupCrossoverBank(bank, slopeIndex, crossover1_Hz, crossover2_Hz, rate * factor);
  DesignMagnitudes(slopeIndex);
  for (int32_t band = 0; band < 3; ++band) MakeLinearPhaseKernel(impulse.channels[static_cast<size_t>(2 * band)]);
  LoadKernels();
}

namespace {

std::complex<double> CascadeResponse(const BiquadCascade& cascade, int32_t sections, std::complex<double> z1) {
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> h = 1.0;
  for (int32_t i = 0; i < sections; ++i) {
    const Biquad& s = cascade.sections[static_cast<size_t>(i)];
    h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
  }
  return h;
}

} // namespace

// The magnitudes of the bank's three bands at the n frequency bins, in natural order, into the
// left channel of each band's kernel pair.
void LinearPhaseCrossover::DesignMagnitudes(int32_t slopeIndex) {
  const int32_t n = kernelLength;
  const int32_t sections = BiquadCascade::SectionsRun(slopeIndex > 0 ? 1 : 0);
  for (int32_t k = 0; k <= n / 2; ++k) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979323846 * k / n);
    const std::complex<double> hp1 = CascadeResponse(bank.hp1, sections, z1);
    const double low = std::abs(CascadeResponse(bank.lp1, sections, z1)); // its all-pass has gain 1
    const double mid = std::abs(hp1 * CascadeResponse(bank.lp2, sections, z1));
    const double high = std::abs(hp1 * CascadeResponse(bank.hp2, sections, z1));
    for (int32_t bin : {k, (n - k) % n}) {
      impulse.channels[0][static_cast<size_t>(bin)] = low;
      impulse.channels[2][static_cast<size_t>(bin)] = mid;
      impulse.channels[4][static_cast<size_t>(bin)] = high;
    }
  }
}

// Replaces the magnitudes (natural bin order) by the symmetric kernel centred on sample n / 2,
// windowed by a squared Hann window that is exactly 1 at the centre.
void LinearPhaseCrossover::MakeLinearPhaseKernel(std::vector<double>& kernel) {
  const int32_t n = kernelLength;
  double* scratch = fftScratch.data();
  for (int32_t p = 0; p < n; ++p) {
    scratch[2 * p] = kernel[static_cast<size_t>(binOrder[static_cast<size_t>(p)])];
    scratch[2 * p + 1] = 0.0;
  }
  ComplexFFT(scratch, n, 1);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + n / 2) % n;
    kernel[static_cast<size_t>(j)] = scratch[2 * i] / n * SquaredHann(j, n + 1);
  }
}

void LinearPhaseCrossover::LoadKernels() {
  // Left and right of a band share its kernel; the splits feed left, right, left, right, ...
  for (int32_t band = 0; band < 3; ++band)
    impulse.channels[static_cast<size_t>(2 * band + 1)] = impulse.channels[static_cast<size_t>(2 * band)];
  convolver.SetImpulse(impulse, 2 * kernelLength);
  if (restartRequested) RestartStream();
}

void LinearPhaseCrossover::Split(const double* left, const double* right, int32_t frames) {
  frames = std::clamp(frames, 0, maxFrames);
  const double* channels[kChannels] = {left, right, left, right, left, right};
  convolver.Add(channels, frames, kChannels);
  const int32_t available = std::min(frames, convolver.Avail(frames, false));
  const auto& outputs = convolver.Get();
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
  return (convolver.FftSize() / 2 + kernelLength / 2) / factor;
}

size_t LinearPhaseCrossover::BytesUsed() const {
  size_t bytes = sizeof(*this) + convolver.BytesUsed() - sizeof(convolver) + fftScratch.capacity() * sizeof(double);
  for (const auto& channel : impulse.channels) bytes += channel.capacity() * sizeof(double);
  for (const auto& band : bandOutputs) bytes += band.capacity() * sizeof(double);
  return bytes;
}
