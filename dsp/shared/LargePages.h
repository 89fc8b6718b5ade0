#pragma once
// Room for large buffers that are written in full before use (the linear-phase crossover's at
// high factors): the system is asked to back them with 2 MiB pages where it can (transparent huge
// pages in their "madvise" mode), so that the first write faults once per 2 MiB instead of once
// per 4 KiB. Those faults, not the arithmetic, are most of the time a build takes at 256x. Only a
// hint: what the buffer holds is the same either way, and systems without it ignore it.
//
// Allocates (main thread or a worker, never the audio thread).

#include <cstddef>
#include <vector>

namespace ferrolith {

// Asks for 2 MiB pages over the whole 2 MiB steps inside [data, data + bytes).
void AdviseLargePages(void* data, std::size_t bytes);

// Room for at least n values, on large pages where new room spans some; call it before the
// resize or assign that writes them. Does nothing (no allocation, no system call) when the room
// is there already.
template <typename T>
void ReserveOnLargePages(std::vector<T>& buffer, std::size_t n) {
  if (n <= buffer.capacity()) return;
  buffer.reserve(n);
  AdviseLargePages(buffer.data(), buffer.capacity() * sizeof(T));
}

} // namespace ferrolith
