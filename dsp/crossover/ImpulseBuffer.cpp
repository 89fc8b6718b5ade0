/*
 * Changes how many channels an impulse buffer uses and how long they are. Growing the channel
 * count first sizes every used channel to channel 0's length through SetLength, then fills the new
 * channels by copying the old ones in turn. On allocation failure, SetLength empties all channels
 * and reports length 0.
 */
#include "ImpulseBuffer.h"

#include <algorithm>
#include <new>

#include "LargePages.h"

namespace ferrolith {

void ImpulseBuffer::SetChannels(int32_t n) {
  n = std::clamp(n, 1, kMaxChannels);
  const int32_t previous = channelCount;
  if (n <= previous) {
    channelCount = n;
    // Channels past the old count are emptied as well, so their capacity is freed too.
    for (int32_t c = n; c < kMaxChannels; ++c) {
      channels[static_cast<size_t>(c)].clear();
      channels[static_cast<size_t>(c)].shrink_to_fit();
    }
    return;
  }
  channelCount = n;
  const int32_t length = SetLength(Length());
  // Zero means channel 0 was empty or allocation failed, and the new channels stay empty rather
  // than being copied.
  if (length == 0) return;
  for (int32_t c = previous; c < n; ++c)
    channels[static_cast<size_t>(c)] = channels[static_cast<size_t>((c - previous) % previous)];
}

int32_t ImpulseBuffer::SetLength(int32_t n) {
  n = std::max(n, 0);
  try {
    for (int32_t c = 0; c < channelCount; ++c) {
      ReserveOnLargePages(channels[static_cast<size_t>(c)], static_cast<size_t>(n));
      channels[static_cast<size_t>(c)].resize(static_cast<size_t>(n), 0.0);
    }
  } catch (const std::bad_alloc&) {
    for (auto& channel : channels) {
      channel.clear();
      channel.shrink_to_fit();
    }
    return 0;
  }
  return Length();
}

} // namespace ferrolith
