/*
 * Puts WaitWhileEqual and WakeAllWaiting on the Linux futex call, with the atomic's own 32-bit
 * word as the futex address.
 */
#include "FutexWait.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrolith {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the futex is the atomic's own word");

void WaitWhileEqual(const std::atomic<uint32_t>& word, uint32_t seen, std::chrono::nanoseconds limit) {
  // A limit of zero or less, or a word already changed, returns without entering the kernel.
  if (limit.count() <= 0 || word.load(std::memory_order_acquire) != seen) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  timespec relative{};
  relative.tv_sec = static_cast<time_t>(seconds.count());
  // FUTEX_WAIT takes a relative limit split into whole seconds and nanoseconds: 1.5 s gives 1 and
  // 500000000.
  relative.tv_nsec = static_cast<long>((limit - seconds).count());
  (void)syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, &relative, nullptr, 0);
}

void WakeAllWaiting(std::atomic<uint32_t>& word) {
  (void)syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace ferrolith
