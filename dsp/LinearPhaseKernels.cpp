/*
 * Designs the three bands' symmetric FIR kernels at the processing rate. Prepare sizes everything
 * for a power-of-two factor and zeroes the kernels. Design sets up an IIR crossover bank, samples
 * its band magnitudes into each band's left channel, turns them into centred, windowed kernels and
 * copies each one to the right channel. LinearPhaseKernelSet wraps this for the worker: it
 * re-prepares only on a change of rate or factor and keeps the kernels' convolver spectra beside
 * them.
 */
#include "LinearPhaseKernels.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "ComplexFFT.h"

void LinearPhaseKernels::Prepare(double rate_, int32_t factor_) {
  InitFFTTables();
  int32_t powerOfTwo = 1;
  while (powerOfTwo < kMaxFactor && powerOfTwo * 2 <= factor_) powerOfTwo *= 2;
  rate = rate_;
  factor = powerOfTwo;
  kernelLength = kBaseKernelLength * factor;
  const size_t n = static_cast<size_t>(kernelLength);
  fftScratch.assign(2 * n, 0.0);
  binOrder.resize(n);
  // The order is computed once here, so MakeLinearPhaseKernel can lay natural-order magnitudes
  // into the FFT's input order on every design without recomputing it.
  for (size_t p = 0; p < n; ++p) binOrder[p] = FFTBinOfPosition(static_cast<int32_t>(p), kernelLength);
  ResetCrossoverBank(bank);
  impulse.SetChannels(kChannels);
  impulse.SetLength(kernelLength);
  // Zero kernels convolve to silence until Design runs.
  for (auto& channel : impulse.channels) std::fill(channel.begin(), channel.end(), 0.0);
  designed = false;
}

void LinearPhaseKernels::Design(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz) {
  if (factor < 1) return; // not prepared
  crossover1 = crossover1_Hz;
  crossover2 = crossover2_Hz;
  slope = slopeIndex;
  designed = true;

  ResetCrossoverBank(bank);
  SetupCrossoverBank(bank, slopeIndex, crossover1_Hz, crossover2_Hz, rate * factor);
  DesignMagnitudes(slopeIndex);
  for (int32_t band = 0; band < 3; ++band) {
    MakeLinearPhaseKernel(impulse.channels[static_cast<size_t>(2 * band)]);
    // Left and right of a band share its kernel; the splits feed left, right, left, right, ...
    impulse.channels[static_cast<size_t>(2 * band + 1)] = impulse.channels[static_cast<size_t>(2 * band)];
  }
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
void LinearPhaseKernels::DesignMagnitudes(int32_t slopeIndex) {
  const int32_t n = kernelLength;
  const int32_t sections = BiquadCascade::SectionsRun(slopeIndex > 0 ? 1 : 0);
  for (int32_t k = 0; k <= n / 2; ++k) {
    // z1 is z^-1 on the unit circle at bin k, at angle -2πk/n.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979323846 * k / n);
    const std::complex<double> hp1 = CascadeResponse(bank.hp1, sections, z1);
    const double low = std::abs(CascadeResponse(bank.lp1, sections, z1)); // its all-pass has gain 1
    const double mid = std::abs(hp1 * CascadeResponse(bank.lp2, sections, z1));
    const double high = std::abs(hp1 * CascadeResponse(bank.hp2, sections, z1));
    // Bins k and n-k get the same magnitude, so the spectrum is real and even and its transform is
    // a real symmetric kernel. With n = 8, k = 3 fills bins 3 and 5, while k = 0 and k = 4 each
    // fill one bin.
    for (int32_t bin : {k, (n - k) % n}) {
      impulse.channels[0][static_cast<size_t>(bin)] = low;
      impulse.channels[2][static_cast<size_t>(bin)] = mid;
      impulse.channels[4][static_cast<size_t>(bin)] = high;
    }
  }
}

// Replaces the magnitudes (natural bin order) by the symmetric kernel centred on sample n / 2,
// windowed by a squared Hann window that is exactly 1 at the centre.
void LinearPhaseKernels::MakeLinearPhaseKernel(std::vector<double>& kernel) {
  const int32_t n = kernelLength;
  double* scratch = fftScratch.data();
  for (int32_t p = 0; p < n; ++p) {
    // The imaginary parts are zero, so the kernel starts with zero phase, centred on sample 0.
    scratch[2 * p] = kernel[static_cast<size_t>(binOrder[static_cast<size_t>(p)])];
    scratch[2 * p + 1] = 0.0;
  }
  ComplexFFT(scratch, n, 1);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + n / 2) % n;
    // Rotating by n/2 moves the zero-phase response so its centre lands on n/2. With n = 8, sample
    // 0 goes to 4 and sample 6 (time -2) goes to 2. The division by n normalises the transform.
    kernel[static_cast<size_t>(j)] = scratch[2 * i] / n * SquaredHann(j, n + 1);
  }
}

size_t LinearPhaseKernels::BytesUsed() const {
  size_t bytes = sizeof(*this) + fftScratch.capacity() * sizeof(double) + binOrder.capacity() * sizeof(int32_t);
  for (const auto& channel : impulse.channels) bytes += channel.capacity() * sizeof(double);
  return bytes;
}

void LinearPhaseKernelSet::Design(const LinearPhaseKernelRequest& request) {
  // Prepare allocates, so a design at an unchanged rate and factor reuses the existing buffers.
  if (kernels.Rate() != request.rate || kernels.Factor() != request.factor) kernels.Prepare(request.rate, request.factor);
  kernels.Design(request.slope, request.crossover1_Hz, request.crossover2_Hz);
  // The spectra are what the crossover's convolver takes in SwapKernels when the set is adopted.
  FFTConvolver::TransformImpulse(kernels.Impulse(), 2 * kernels.KernelLength(), spectra);
}

void LinearPhaseKernelSet::Release() {
  kernels.Release();
  spectra = ConvolverKernels();
}

bool LinearPhaseKernelSet::Matches(const LinearPhaseKernelRequest& request) const {
  return kernels.Rate() == request.rate && kernels.Factor() == request.factor &&
         kernels.Matches(request.slope, request.crossover1_Hz, request.crossover2_Hz);
}
