/*
 * Oversamples up to kMaxChannels channels by a power-of-two factor and brings them back down. Each
 * channel gets one up and one down Resampler for every factor from 1 to the set maximum, plus its
 * own zeroed 64-byte-aligned buffers. SetupOversampler sizes and builds everything, and
 * SelectOversamplerFactor picks the chain in use. Per block, a caller passes input to UpSample and
 * reads UpSampledBlock, then writes wide-rate samples into DownSampleInput and calls DownSample
 * before reading DownSampledBlock. Before setup, or for a channel past the set counts but below
 * kMaxChannels, the chains are empty and both sample calls return 0.
 */
#include "Oversampler.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Resampler.h"

namespace {
// Every buffer comes from aligned operator new[] with this value, so AlignedFree must hand the
// same value to the matching delete.
constexpr std::align_val_t kAlignment{64};
}

void Oversampler::AlignedFree::operator()(double* p) const { ::operator delete[](p, kAlignment); }

Oversampler::AlignedBuffer Oversampler::MakeBuffer(size_t count) {
  auto* p = static_cast<double*>(::operator new[](count * sizeof(double), kAlignment));
  // Zero-filled, so a buffer read before anything is written to it yields zeros.
  std::fill(p, p + count, 0.0);
  return AlignedBuffer(p);
}

Oversampler::Oversampler() = default;
Oversampler::~Oversampler() = default;

// Maps 2^index, for index 1 to kNumFactors-1, onto index; anything else, 1 included, gives 0,
// which callers treat as factor 1: 4 gives 2, 3 gives 0.
int Oversampler::IndexOf(int factor) {
  for (int index = 1; index < kNumFactors; ++index)
    if (factor == (1 << index)) return index;
  return 0;
}

int Oversampler::LatencyForFactor(int factor) {
  const int index = IndexOf(factor);
  return index == 0 ? 0 : Resampler::RoundTripLatency(1 << index);
}

void Oversampler::FreeOversampler() {
  for (auto& chain : upChains)
    for (auto& r : chain) r.reset();
  for (auto& chain : downChains)
    for (auto& r : chain) r.reset();
  for (int c = 0; c < kMaxChannels; ++c) {
    upOutput[static_cast<size_t>(c)].reset();
    downInput[static_cast<size_t>(c)].reset();
    downOutput[static_cast<size_t>(c)].reset();
  }
  bufferBytes = 0;
  // No clamped setting can equal these -1 values, so the next SetupOversampler always rebuilds.
  currentFactor = -1;
  maxFactor = -1;
  sampleRate = -1.0;
  maxBlock = inputChannels = outputChannels = -1;
  currentIndex = 0;
}

void Oversampler::SetupOversampler(int maxFactor_, int maxBlock_, int inputChannels_,
                                   int outputChannels_, double rate) {
  // A factor that is not a supported power of two becomes 1: 6 gives 1.
  maxFactor_ = 1 << IndexOf(maxFactor_);
  maxBlock_ = std::max(1, maxBlock_);
  inputChannels_ = std::clamp(inputChannels_, 1, kMaxChannels);
  outputChannels_ = std::clamp(outputChannels_, 1, kMaxChannels);
  // With unchanged settings, the buffers, the resampler histories and the current factor stay as
  // they are.
  if (maxFactor_ == maxFactor && maxBlock_ == maxBlock && inputChannels_ == inputChannels &&
      outputChannels_ == outputChannels && rate == sampleRate)
    return;
  FreeOversampler();
  maxFactor = maxFactor_;
  maxBlock = maxBlock_;
  inputChannels = inputChannels_;
  outputChannels = outputChannels_;
  sampleRate = rate;
  // With maxFactor 8 and maxBlock 512, wide is 4096 and narrow is 513, and chains are built at
  // factors 1, 2, 4 and 8.
  const size_t wide = static_cast<size_t>(maxFactor) * static_cast<size_t>(maxBlock);
  const size_t narrow = static_cast<size_t>(maxBlock) + 1; // a down-sampler may finish one early
  for (int c = 0; c < inputChannels; ++c) {
    upOutput[static_cast<size_t>(c)] = MakeBuffer(wide);
    // Index 0 builds a factor-1 chain too, so factor 1 runs through the same calls as the others.
    for (int index = 0; (1 << index) <= maxFactor; ++index)
      upChains[static_cast<size_t>(index)][static_cast<size_t>(c)] =
          std::make_unique<Resampler>(Resampler::Direction::kUp, 1 << index, maxBlock);
  }
  for (int c = 0; c < outputChannels; ++c) {
    downInput[static_cast<size_t>(c)] = MakeBuffer(wide);
    downOutput[static_cast<size_t>(c)] = MakeBuffer(narrow);
    // Each down-sampler is built for its factor times maxBlock wide-rate samples.
    for (int index = 0; (1 << index) <= maxFactor; ++index)
      downChains[static_cast<size_t>(index)][static_cast<size_t>(c)] =
          std::make_unique<Resampler>(Resampler::Direction::kDown, 1 << index,
                                      maxBlock << index);
  }
  // Mirrors the three allocations above, for BytesUsed.
  bufferBytes = (static_cast<size_t>(inputChannels + outputChannels) * wide +
                 static_cast<size_t>(outputChannels) * narrow) * sizeof(double);
  currentFactor = 1;
  currentIndex = 0;
}

void Oversampler::SelectOversamplerFactor(int factor) {
  const int index = IndexOf(factor);
  // A factor above maxFactor falls back to 1, and every resampler in every chain is cleared, not
  // only the chosen one.
  currentIndex = (1 << index) <= maxFactor ? index : 0;
  currentFactor = 1 << currentIndex;
  for (auto& chain : upChains)
    for (auto& r : chain)
      if (r) r->clear();
  for (auto& chain : downChains)
    for (auto& r : chain)
      if (r) r->clear();
}

int Oversampler::UpSample(int channel, const double* block, int frames) {
  auto& r = upChains[static_cast<size_t>(currentIndex)][static_cast<size_t>(channel)];
  if (!r) return 0;
  // Clamped to maxBlock, the input size each up-sampler was built for; upOutput holds maxFactor ×
  // maxBlock samples.
  frames = std::clamp(frames, 0, maxBlock);
  return r->process(block, frames, upOutput[static_cast<size_t>(channel)].get());
}

double* Oversampler::UpSampledBlock(int channel) const { return upOutput[static_cast<size_t>(channel)].get(); }

double* Oversampler::DownSampleInput(int channel) const { return downInput[static_cast<size_t>(channel)].get(); }

int Oversampler::DownSample(int channel, int count) {
  auto& r = downChains[static_cast<size_t>(currentIndex)][static_cast<size_t>(channel)];
  if (!r) return 0;
  // Clamped to the size of downInput, maxBlock × maxFactor.
  count = std::clamp(count, 0, maxBlock * maxFactor);
  return r->process(downInput[static_cast<size_t>(channel)].get(), count,
                    downOutput[static_cast<size_t>(channel)].get());
}

const double* Oversampler::DownSampledBlock(int channel) const {
  return downOutput[static_cast<size_t>(channel)].get();
}

size_t Oversampler::BytesUsed() const {
  size_t bytes = sizeof(*this) + bufferBytes;
  for (const auto& chain : upChains)
    for (const auto& r : chain)
      if (r) bytes += r->BytesUsed();
  for (const auto& chain : downChains)
    for (const auto& r : chain)
      if (r) bytes += r->BytesUsed();
  return bytes;
}
