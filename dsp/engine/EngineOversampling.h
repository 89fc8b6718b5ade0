/*
 * Forwards each IOversampler call to the wrapped Oversampler, and keeps the largest block given to
 * Setup so RoomFor can bound the frames it sizes. RoomFor reports, per channel, the bytes of the
 * upsampled, downsample-input and downsampled buffers that a factor's blocks will reach, so a
 * caller can make them resident ahead of use.
 */
#pragma once
// The engine's own oversampling: the project's Oversampler behind the engine's IOversampler
// seam, so tests can put a simpler resampler in its place.

#include <algorithm>
#include <cstddef>

#include "Oversampler.h"
#include "ProcessingSeams.h"

namespace ferrolith {

class EngineOversampling : public IOversampler {
public:
  void Setup(int32_t maxFactor, int32_t maxBlock, int32_t numInputs, int32_t numOutputs, double rate) override {
    mOversampler.SetupOversampler(maxFactor, maxBlock, numInputs, numOutputs, rate);
    // Kept for the clamp in RoomFor; it stays 1 until Setup runs.
    mMaxBlock = maxBlock;
  }
  void SelectFactor(int32_t factor) override { mOversampler.SelectOversamplerFactor(factor); }
  int32_t CurrentFactor() const override { return mOversampler.CurrentFactor(); }
  int32_t MaxFactor() const override { return mOversampler.MaxFactor(); }
  int32_t RoundTripLatency() const override { return mOversampler.LatencySamples(); }
  int32_t UpSample(int32_t channel, const double* block, int32_t frames) override {
    return mOversampler.UpSample(channel, block, frames);
  }
  const double* UpOutput(int32_t channel) const override { return mOversampler.UpSampledBlock(channel); }
  double* DownInput(int32_t channel) override { return mOversampler.DownSampleInput(channel); }
  int32_t DownSample(int32_t channel, int32_t count) override { return mOversampler.DownSample(channel, count); }
  const double* DownOutput(int32_t channel) const override { return mOversampler.DownSampledBlock(channel); }
  // The work buffers are left unwritten until a factor's blocks reach them (Oversampler.h).
  WorkRooms RoomFor(int32_t factor, int32_t frames) const override {
    WorkRooms rooms;
    // With no oversampling, or a factor above the one set up, the rooms are returned as
    // default-constructed.
    if (factor <= 1 || factor > mOversampler.MaxFactor()) return rooms;
    frames = std::clamp(frames, 1, mMaxBlock);
    // The wide buffers hold factor samples per base frame: factor 4 and 512 frames give 4 * 512 *
    // 8 = 16384 bytes; the downsampled one takes one frame more.
    const std::size_t wide = static_cast<std::size_t>(factor) * static_cast<std::size_t>(frames) * sizeof(double);
    const std::size_t narrow = (static_cast<std::size_t>(frames) + 1) * sizeof(double);
    for (int32_t c = 0; c < Oversampler::kMaxChannels; ++c) {
      const auto k = static_cast<std::size_t>(3 * c);
      // Each channel takes three consecutive slots, and a buffer the oversampler lacks reports
      // zero bytes.
      rooms[k] = {mOversampler.UpSampledBlock(c), mOversampler.UpSampledBlock(c) ? wide : 0};
      rooms[k + 1] = {mOversampler.DownSampleInput(c), mOversampler.DownSampleInput(c) ? wide : 0};
      rooms[k + 2] = {mOversampler.DownSampledBlock(c), mOversampler.DownSampledBlock(c) ? narrow : 0};
    }
    return rooms;
  }

  // Swaps the wrapped object's size for the bytes it reports using.
  size_t BytesUsed() const { return sizeof(*this) - sizeof(mOversampler) + mOversampler.BytesUsed(); }

private:
  Oversampler mOversampler;
  int32_t mMaxBlock = 1;
};

} // namespace ferrolith
