/*
 * Replaces the global operator new and delete so tests can count and limit heap use. Each replaced
 * new form increments a counter private to the calling thread, which MadeOnThisThread reads.
 * RefuseLargerThan sets one limit shared by all threads; any request above it throws
 * std::bad_alloc, and 0 means no limit. Memory comes from malloc, or from posix_memalign for
 * over-aligned requests, and each delete form returns it with free.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocations {
namespace {
thread_local size_t threadCount = 0;
std::atomic<size_t> refusedAbove{0};
} // namespace
size_t MadeOnThisThread() { return threadCount; }
void RefuseLargerThan(size_t bytes) { refusedAbove.store(bytes, std::memory_order_release); }
} // namespace allocations

namespace {
void* Allocate(std::size_t size, std::size_t alignment) {
  // The count is taken before the limit check, so a refused request still counts.
  ++allocations::threadCount;
  const size_t limit = allocations::refusedAbove.load(std::memory_order_acquire);
  if (limit != 0 && size > limit) throw std::bad_alloc();
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    // A zero-byte request takes one byte, so a successful new never hands back a null pointer.
    p = std::malloc(size == 0 ? 1 : size);
  } else if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0) {
    p = nullptr;
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
