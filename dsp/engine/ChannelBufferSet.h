#pragma once
// A set of per-channel sample buffers sized on the main thread and only written on the audio
// thread. They start as silence without being written, so a host's long maximum block costs
// only the pages its blocks reach.

#include <cstdint>
#include <vector>

#include "ZeroedBuffer.h"

namespace ferrolith {

class ChannelBufferSet {
public:
  // Reallocates only when the shape changes; contents are not cleared.
  void Resize(int32_t frames, int32_t channels);

  double* Channel(int32_t c) { return mPointers[static_cast<std::size_t>(c)]; }
  const double* Channel(int32_t c) const { return mPointers[static_cast<std::size_t>(c)]; }
  double* const* Channels() { return mPointers.data(); }
  int32_t Frames() const { return mFrames; }
  int32_t NumChannels() const { return mChannels; }

private:
  std::vector<ZeroedBuffer> mBuffers;
  std::vector<double*> mPointers;
  int32_t mFrames = 0;
  int32_t mChannels = 0;
};

} // namespace ferrolith
