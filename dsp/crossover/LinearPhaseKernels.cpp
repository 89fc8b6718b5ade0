#include "LinearPhaseKernels.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "ComplexFFT.h"
#include "LargePages.h"
#include "PreparationStop.h"

namespace ferrolith {

namespace {

// Pieces of a loop over the bins that can run on several cores.
constexpr int32_t kPieces = 8;
// Samples between two looks at whether the build was abandoned, in the serial loops.
constexpr int32_t kStopCheckSamples = 1 << 16;

template <typename Body>
void ForEachPiece(int32_t n, WorkSpread spread, const Body& body) {
  RunInParallel(
      kPieces,
      [&](int32_t piece) {
        body(static_cast<int32_t>(static_cast<int64_t>(n) * piece / kPieces),
             static_cast<int32_t>(static_cast<int64_t>(n) * (piece + 1) / kPieces));
      },
      SpreadFor(static_cast<std::size_t>(n), spread));
}

} // namespace

int32_t LinearPhaseKernels::FactorFor(int32_t factor) {
  int32_t powerOfTwo = 1;
  while (powerOfTwo < kMaxFactor && powerOfTwo * 2 <= factor) powerOfTwo *= 2;
  return powerOfTwo;
}

void LinearPhaseKernels::Prepare(double rate, int32_t factor) {
  InitFFTTables();
  mRate = rate;
  mFactor = FactorFor(factor);
  mKernelLength = kBaseKernelLength * mFactor;
  ReleaseScratch();
  ResetCrossoverBank(mBank);
  mImpulse.SetChannels(kBands);
  mImpulse.SetLength(mKernelLength);
  for (auto& channel : mImpulse.channels) std::fill(channel.begin(), channel.end(), 0.0);
  mDesigned = false;
}

void LinearPhaseKernels::PrepareScratch(WorkSpread spread) {
  const size_t n = static_cast<size_t>(mKernelLength);
  if (mBinOrder.size() == n) return;
  ReserveOnLargePages(mFftScratch, 2 * n);
  mFftScratch.assign(2 * n, 0.0);
  ReserveOnLargePages(mBinOrder, n);
  mBinOrder.resize(n);
  ForEachPiece(mKernelLength, spread, [this](int32_t first, int32_t end) {
    for (int32_t p = first; p < end; ++p) mBinOrder[static_cast<size_t>(p)] = FFTBinOfPosition(p, mKernelLength);
  });
}

void LinearPhaseKernels::ReleaseScratch() {
  mFftScratch = std::vector<double>();
  mBinOrder = std::vector<int32_t>();
}

void LinearPhaseKernels::Design(int32_t slopeIndex, double crossover1_Hz, double crossover2_Hz, WorkSpread spread) {
  if (mFactor < 1) return; // not prepared
  PrepareScratch(spread);
  mCrossover1 = crossover1_Hz;
  mCrossover2 = crossover2_Hz;
  mSlope = slopeIndex;
  mDesigned = true;

  ResetCrossoverBank(mBank);
  SetupCrossoverBank(mBank, slopeIndex, crossover1_Hz, crossover2_Hz, mRate * mFactor);
  DesignMagnitudes(slopeIndex, spread);
  for (int32_t band = 0; band < kBands; ++band) {
    ThrowIfPreparationAbandoned();
    MakeLinearPhaseKernel(mImpulse.channels[static_cast<size_t>(band)]);
  }
}

// Left and right of a band share its kernel.
ImpulseView LinearPhaseKernels::Impulse() const {
  ImpulseView view;
  view.channelCount = kChannels;
  for (size_t c = 0; c < static_cast<size_t>(kChannels); ++c) {
    view.data[c] = mImpulse.channels[c / 2].data();
    view.lengths[c] = static_cast<int32_t>(mImpulse.channels[c / 2].size());
  }
  return view;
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

// The magnitudes of the bank's three bands at the n frequency bins, in natural order, into each
// band's kernel.
void LinearPhaseKernels::DesignMagnitudes(int32_t slopeIndex, WorkSpread spread) {
  const int32_t n = mKernelLength;
  const int32_t sections = BiquadCascade::SectionsRun(slopeIndex > 0 ? 1 : 0);
  ForEachPiece(n / 2 + 1, spread, [&](int32_t first, int32_t end) {
    for (int32_t k = first; k < end; ++k) {
      const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979323846 * k / n);
      const std::complex<double> hp1 = CascadeResponse(mBank.hp1, sections, z1);
      const double low = std::abs(CascadeResponse(mBank.lp1, sections, z1)); // its all-pass has gain 1
      const double mid = std::abs(hp1 * CascadeResponse(mBank.lp2, sections, z1));
      const double high = std::abs(hp1 * CascadeResponse(mBank.hp2, sections, z1));
      for (int32_t bin : {k, (n - k) % n}) {
        mImpulse.channels[0][static_cast<size_t>(bin)] = low;
        mImpulse.channels[1][static_cast<size_t>(bin)] = mid;
        mImpulse.channels[2][static_cast<size_t>(bin)] = high;
      }
    }
  });
}

// Replaces the magnitudes (natural bin order) by the symmetric kernel centred on sample n / 2,
// windowed by a squared Hann window that is exactly 1 at the centre.
void LinearPhaseKernels::MakeLinearPhaseKernel(std::vector<double>& kernel) {
  const int32_t n = mKernelLength;
  double* scratch = mFftScratch.data();
  for (int32_t p = 0; p < n; ++p) {
    scratch[2 * p] = kernel[static_cast<size_t>(mBinOrder[static_cast<size_t>(p)])];
    scratch[2 * p + 1] = 0.0;
  }
  ComplexFFT(scratch, n, 1);
  for (int32_t i = 0; i < n; ++i) {
    if (i % kStopCheckSamples == 0) ThrowIfPreparationAbandoned(); // a cosine per sample: long at 256x
    const int32_t j = (i + n / 2) % n;
    kernel[static_cast<size_t>(j)] = scratch[2 * i] / n * SquaredHann(j, n + 1);
  }
}

size_t LinearPhaseKernels::BytesUsed() const {
  size_t bytes = sizeof(*this) + mFftScratch.capacity() * sizeof(double) + mBinOrder.capacity() * sizeof(int32_t);
  for (const auto& channel : mImpulse.channels) bytes += channel.capacity() * sizeof(double);
  return bytes;
}

void LinearPhaseKernelSet::Design(const LinearPhaseKernelRequest& request) {
  // What a design stopped under way left (kernels of another length, a half-made bin order) is
  // sized afresh; the room it holds is kept.
  const bool sized = whole && kernels.Rate() == request.rate && kernels.Factor() == request.factor;
  whole = false;
  if (!sized) kernels.Prepare(request.rate, request.factor);
  // The transforms' room first, the largest part of the design's fresh pages: a design stopped
  // under way (a crossover dragged) leaves it made for the next.
  const int32_t fftSize = LinearPhaseKernels::FftSizeFor(kernels.KernelLength());
  FFTConvolver::ReserveTransform(kernels.Impulse(), fftSize, spectra);
  kernels.Design(request.slope, request.crossover1_Hz, request.crossover2_Hz, WorkSpread::kFewCores);
  kernels.ReleaseScratch();
  FFTConvolver::TransformImpulse(kernels.Impulse(), fftSize, spectra, WorkSpread::kFewCores);
  whole = true;
}

void LinearPhaseKernelSet::Release() {
  kernels.Release();
  spectra = ConvolverKernels();
  whole = false;
}

bool LinearPhaseKernelSet::Matches(const LinearPhaseKernelRequest& request) const {
  return whole && kernels.Rate() == request.rate && kernels.Factor() == request.factor &&
         kernels.Matches(request.slope, request.crossover1_Hz, request.crossover2_Hz);
}

} // namespace ferrolith
