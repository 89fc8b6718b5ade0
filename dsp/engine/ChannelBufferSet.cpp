#include "ChannelBufferSet.h"

#include <algorithm>

namespace ferrolith {

void ChannelBufferSet::Resize(int32_t frames, int32_t channels) {
  frames = std::max<int32_t>(0, frames);
  channels = std::max<int32_t>(0, channels);
  if (frames == mFrames && channels == mChannels) return;
  mBuffers.assign(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames)));
  mPointers.clear();
  for (auto& b : mBuffers) mPointers.push_back(b.data());
  mFrames = frames;
  mChannels = channels;
}

} // namespace ferrolith
