/*
 * Holds one block of doubles for two input and two output channels, sized by Allocate. It copies
 * audio between that block and the host's bus buffers at a frame offset.
 */
#include "ProcessBuffers.h"

#include <algorithm>

namespace iplug::vst3 {

void ProcessBuffers::Allocate(int maxFrames) {
  // At least one frame is always allocated, even for zero or negative input.
  mMaxFrames = std::max(maxFrames, 1);
  const auto frames = static_cast<size_t>(mMaxFrames);
  // The layout is in0, in1, out0, out1. With 512 frames that is 2048 doubles, and mOut[0] starts
  // at 1024.
  mStorage.assign(frames * 2 * kChannels, 0.0);
  for (size_t c = 0; c < kChannels; ++c) {
    mIn[c] = mStorage.data() + c * frames;
    mOut[c] = mStorage.data() + (kChannels + c) * frames;
  }
}

void ProcessBuffers::LoadInputs(const Steinberg::Vst::AudioBusBuffers* bus, bool is64, bool busActive, int offset,
                                int nFrames) {
  const auto n = static_cast<size_t>(nFrames);
  for (int c = 0; c < kChannels; ++c) {
    double* dst = mIn[c];
    // A channel counts only if the bus is active, the index is in range, and a buffer of the
    // chosen width exists.
    const bool present =
        busActive && bus && c < bus->numChannels &&
        (is64 ? bus->channelBuffers64 && bus->channelBuffers64[c] : bus->channelBuffers32 && bus->channelBuffers32[c]);
    if (!present) {
      std::fill(dst, dst + n, 0.0);
    } else if (is64) {
      const double* src = bus->channelBuffers64[c] + offset;
      std::copy(src, src + n, dst);
    } else {
      const float* src = bus->channelBuffers32[c] + offset;
      for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
  }
}

void ProcessBuffers::StoreOutputs(Steinberg::Vst::AudioBusBuffers* bus, bool is64, int offset, int nFrames) const {
  if (!bus) return;
  const auto n = static_cast<size_t>(nFrames);
  for (int c = 0; c < bus->numChannels; ++c) {
    if (is64) {
      // Channels with no host buffer are skipped, not written.
      if (!bus->channelBuffers64 || !bus->channelBuffers64[c]) continue;
      double* dst = bus->channelBuffers64[c] + offset;
      if (c < kChannels) std::copy(mOut[c], mOut[c] + n, dst);
      else std::fill(dst, dst + n, 0.0);
    } else {
      if (!bus->channelBuffers32 || !bus->channelBuffers32[c]) continue;
      float* dst = bus->channelBuffers32[c] + offset;
      if (c < kChannels)
        for (size_t i = 0; i < n; ++i) dst[i] = static_cast<float>(mOut[c][i]);
      else std::fill(dst, dst + n, 0.0f);
    }
  }
  // After the write-back no channel is reported as silent.
  bus->silenceFlags = 0;
}

} // namespace iplug::vst3
