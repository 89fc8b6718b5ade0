#include "Oversampler.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Resampler.h"

namespace ferrolith {

namespace {
constexpr std::align_val_t kAlignment{64};
}

void Oversampler::AlignedFree::operator()(double* p) const { ::operator delete[](p, kAlignment); }

// Left unfilled: every sample is written before it is read, and a factor writes only the part
// its blocks reach, so the pages of the rest (most of them at low factors or in long host
// blocks) are never made resident.
Oversampler::AlignedBuffer Oversampler::MakeBuffer(size_t count) {
  return AlignedBuffer(static_cast<double*>(::operator new[](count * sizeof(double), kAlignment)));
}

Oversampler::Oversampler() = default;
Oversampler::~Oversampler() = default;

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
  for (auto& chain : mUpChains)
    for (auto& r : chain) r.reset();
  for (auto& chain : mDownChains)
    for (auto& r : chain) r.reset();
  for (int c = 0; c < kMaxChannels; ++c) {
    mUpOutput[static_cast<size_t>(c)].reset();
    mDownInput[static_cast<size_t>(c)].reset();
    mDownOutput[static_cast<size_t>(c)].reset();
  }
  mBufferBytes = 0;
  mCurrentFactor = -1;
  mMaxFactor = -1;
  mSampleRate = -1.0;
  mMaxBlock = mInputChannels = mOutputChannels = -1;
  mCurrentIndex = 0;
}

void Oversampler::SetupOversampler(int maxFactor, int maxBlock, int inputChannels, int outputChannels, double rate) {
  maxFactor = 1 << IndexOf(maxFactor);
  maxBlock = std::max(1, maxBlock);
  inputChannels = std::clamp(inputChannels, 1, kMaxChannels);
  outputChannels = std::clamp(outputChannels, 1, kMaxChannels);
  if (maxFactor == mMaxFactor && maxBlock == mMaxBlock && inputChannels == mInputChannels &&
      outputChannels == mOutputChannels && rate == mSampleRate)
    return;
  // The resamplers depend on neither rate nor block (they work in passes of their own): a new
  // block size or rate keeps them and only sizes the buffers anew. Factor 1 passes samples
  // through; any other starts from silence when it is selected.
  const bool keepResamplers =
      maxFactor == mMaxFactor && inputChannels == mInputChannels && outputChannels == mOutputChannels;
  auto upChains = std::move(mUpChains);
  auto downChains = std::move(mDownChains);
  FreeOversampler();
  if (keepResamplers) {
    mUpChains = std::move(upChains);
    mDownChains = std::move(downChains);
  }
  mMaxFactor = maxFactor;
  mMaxBlock = maxBlock;
  mInputChannels = inputChannels;
  mOutputChannels = outputChannels;
  mSampleRate = rate;
  const size_t wide = static_cast<size_t>(mMaxFactor) * static_cast<size_t>(mMaxBlock);
  const size_t narrow = static_cast<size_t>(mMaxBlock) + 1; // a down-sampler may finish one early
  for (int c = 0; c < mInputChannels; ++c) {
    mUpOutput[static_cast<size_t>(c)] = MakeBuffer(wide);
    for (int index = 0; (1 << index) <= mMaxFactor && !keepResamplers; ++index)
      mUpChains[static_cast<size_t>(index)][static_cast<size_t>(c)] =
          std::make_unique<Resampler>(Resampler::Direction::kUp, 1 << index, mMaxBlock);
  }
  for (int c = 0; c < mOutputChannels; ++c) {
    mDownInput[static_cast<size_t>(c)] = MakeBuffer(wide);
    mDownOutput[static_cast<size_t>(c)] = MakeBuffer(narrow);
    for (int index = 0; (1 << index) <= mMaxFactor && !keepResamplers; ++index)
      mDownChains[static_cast<size_t>(index)][static_cast<size_t>(c)] =
          std::make_unique<Resampler>(Resampler::Direction::kDown, 1 << index, mMaxBlock << index);
  }
  mBufferBytes =
      (static_cast<size_t>(mInputChannels + mOutputChannels) * wide + static_cast<size_t>(mOutputChannels) * narrow) *
      sizeof(double);
  mCurrentFactor = 1;
  mCurrentIndex = 0;
}

void Oversampler::SelectOversamplerFactor(int factor) {
  const int index = IndexOf(factor);
  mCurrentIndex = (1 << index) <= mMaxFactor ? index : 0;
  mCurrentFactor = 1 << mCurrentIndex;
  // Only the chosen factor's resamplers play until the next selection, which clears its own.
  for (auto& r : mUpChains[static_cast<size_t>(mCurrentIndex)])
    if (r) r->clear();
  for (auto& r : mDownChains[static_cast<size_t>(mCurrentIndex)])
    if (r) r->clear();
}

int Oversampler::UpSample(int channel, const double* block, int frames) {
  auto& r = mUpChains[static_cast<size_t>(mCurrentIndex)][static_cast<size_t>(channel)];
  if (!r) return 0;
  frames = std::clamp(frames, 0, mMaxBlock);
  return r->process(block, frames, mUpOutput[static_cast<size_t>(channel)].get());
}

double* Oversampler::UpSampledBlock(int channel) const { return mUpOutput[static_cast<size_t>(channel)].get(); }

double* Oversampler::DownSampleInput(int channel) const { return mDownInput[static_cast<size_t>(channel)].get(); }

int Oversampler::DownSample(int channel, int count) {
  auto& r = mDownChains[static_cast<size_t>(mCurrentIndex)][static_cast<size_t>(channel)];
  if (!r) return 0;
  count = std::clamp(count, 0, mMaxBlock * mMaxFactor);
  return r->process(mDownInput[static_cast<size_t>(channel)].get(), count,
                    mDownOutput[static_cast<size_t>(channel)].get());
}

const double* Oversampler::DownSampledBlock(int channel) const {
  return mDownOutput[static_cast<size_t>(channel)].get();
}

size_t Oversampler::BytesUsed() const {
  size_t bytes = sizeof(*this) + mBufferBytes;
  for (const auto& chain : mUpChains)
    for (const auto& r : chain)
      if (r) bytes += r->BytesUsed();
  for (const auto& chain : mDownChains)
    for (const auto& r : chain)
      if (r) bytes += r->BytesUsed();
  return bytes;
}

} // namespace ferrolith
