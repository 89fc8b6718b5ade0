#pragma once
// Room for large buffers that are written in full before use (the linear-phase crossover's at
// high factors): the system is asked to back them with 2 MiB pages where it can (transparent huge
// pages in their "madvise" mode), so that the first write faults once per 2 MiB instead of once
// per 4 KiB. Those faults, not the arithmetic, are most of the time a build takes at 256x. Only a
// hint: what the buffer holds is the same either way, and systems without it ignore it.
//
// Allocates (main thread or a worker, never the audio thread).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "ParallelWork.h"
#include "PreparationStop.h"

namespace ferrolith {

// Asks for 2 MiB pages over the whole 2 MiB steps inside [data, data + bytes).
void AdviseLargePages(void* data, std::size_t bytes);

// The system's ordinary page: the unit in which memory becomes resident.
inline constexpr std::uintptr_t kPageBytes = 4096;

// Makes the pages of [data, data + bytes) resident and writable without writing them, so that
// what they hold stays as it is: one thread may prepare room another is using just then (a
// worker, the audio thread's buffers). Only a request, like the advice above: where the system
// cannot (before Linux 5.14) the first write makes the pages resident, as without it.
void PopulateInPlace(const void* data, std::size_t bytes);

// Room for at least n values, on large pages where new room spans some, and made resident by
// writing it once on a few cores (MakeResident): the serial resize or assign that then writes
// the values finds the pages there. Call it before that resize or assign. Does nothing (no
// allocation, no system call) when the room is there already. A build abandoned meanwhile
// unwinds from here (PreparationStop.h).
template <typename T>
void ReserveOnLargePages(std::vector<T>& buffer, std::size_t n) {
  static_assert(std::is_trivially_copyable_v<T>, "the new room is written as bytes before its values");
  if (n <= buffer.capacity()) return;
  ThrowIfPreparationAbandoned();
  buffer.reserve(n);
  AdviseLargePages(buffer.data(), buffer.capacity() * sizeof(T));
  MakeResident(buffer.data() + buffer.size(), (buffer.capacity() - buffer.size()) * sizeof(T));
}

} // namespace ferrolith
