#pragma once
// Counts heap allocations made by this test program, so tests can prove that audio-thread code
// allocates nothing. A scope counts the allocations of the thread it was made on, so a worker
// thread allocating meanwhile does not count. Large allocations can be refused, to see what a
// preparation does when memory runs out.

#include <cstddef>

namespace allocations {
// Allocations made so far by the calling thread.
size_t MadeOnThisThread();

// From now on, on every thread, an allocation of more than `bytes` throws std::bad_alloc as a
// system out of memory would (0: none is refused).
void RefuseLargerThan(size_t bytes);

class Scope {
public:
  Scope() : mStart(MadeOnThisThread()) {}
  size_t Made() const { return MadeOnThisThread() - mStart; }

private:
  size_t mStart;
};
} // namespace allocations
