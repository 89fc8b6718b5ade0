/*
 * Owns one sample vector per channel, plus a matching table of their data pointers that Channels()
 * hands out.
 */
#include "ChannelBufferSet.h"

#include <algorithm>

void ChannelBufferSet::Resize(int32_t frames, int32_t channels) {
  frames = std::max<int32_t>(0, frames);
  channels = std::max<int32_t>(0, channels);
  if (frames == frames_ && channels == channels_) return;
  buffers_.assign(static_cast<std::size_t>(channels),
                  std::vector<double>(static_cast<std::size_t>(frames)));
  pointers_.clear();
  // The pointers are taken again after assign, because assign replaces every buffer and the old
  // pointers would no longer refer to them.
  for (auto& b : buffers_) pointers_.push_back(b.data());
  frames_ = frames;
  channels_ = channels;
}
