/*
 * Rebuilds the per-channel buffers and their pointer table only when the clamped shape changes;
 * the pointers stay valid until the next rebuild.
 */
#include "ChannelBufferSet.h"

#include <algorithm>

namespace ferrolith {

void ChannelBufferSet::Resize(int32_t frames, int32_t channels) {
  // Negative sizes count as zero.
  frames = std::max<int32_t>(0, frames);
  channels = std::max<int32_t>(0, channels);
  if (frames == mFrames && channels == mChannels) return;
  mBuffers.clear();
  mBuffers.resize(static_cast<std::size_t>(channels));
  mPointers.clear();
  for (auto& b : mBuffers) {
    b.Reserve(static_cast<std::size_t>(frames));
    b.Resize(static_cast<std::size_t>(frames));
    mPointers.push_back(b.data());
  }
  mFrames = frames;
  mChannels = channels;
}

} // namespace ferrolith
