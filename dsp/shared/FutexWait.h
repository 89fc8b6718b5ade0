#pragma once
// Blocking on a 32-bit atomic with a time limit (Linux futex): the thread sleeps in the kernel
// instead of spinning, so the CPU stays free for the thread it waits for. std::atomic::wait has
// no time limit.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ferrolith {

// Returns once `word` no longer holds `seen`, a wake-up came, or `limit` has passed (spurious
// returns are possible: callers look again).
void WaitWhileEqual(const std::atomic<uint32_t>& word, uint32_t seen, std::chrono::nanoseconds limit);
// Wakes every thread in WaitWhileEqual on `word`.
void WakeAllWaiting(std::atomic<uint32_t>& word);

} // namespace ferrolith
