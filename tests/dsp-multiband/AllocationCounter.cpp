#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace allocations {
namespace {
thread_local size_t threadCount = 0;
}
size_t MadeOnThisThread() { return threadCount; }
} // namespace allocations

// Clang's ThreadSanitizer links its own operator new and delete into the program, where they
// cannot be replaced: its thread run counts nothing (the plain and address runs count).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FERROLITH_RUNTIME_OWNS_NEW
#endif
#endif

#ifndef FERROLITH_RUNTIME_OWNS_NEW
namespace {
void* Allocate(std::size_t size, std::size_t alignment) {
  ++allocations::threadCount;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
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
#endif
