#pragma once
// Counts heap allocations made by this test program, so tests can prove that audio-thread code
// allocates nothing. A scope counts the allocations of the thread it was made on, so a worker
// thread allocating meanwhile does not count.

#include <cstddef>

namespace allocations {
// Allocations made so far by the calling thread.
size_t MadeOnThisThread();

class Scope {
public:
  Scope() : mStart(MadeOnThisThread()) {}
  size_t Made() const { return MadeOnThisThread() - mStart; }

private:
  size_t mStart;
};
} // namespace allocations
