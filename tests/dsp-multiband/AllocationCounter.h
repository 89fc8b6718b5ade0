#pragma once
// Counts heap allocations made by this test program, so tests can prove that audio-thread code
// allocates nothing.

#include <atomic>
#include <cstddef>

namespace allocations {
extern std::atomic<size_t> count;

class Scope {
public:
  Scope() : start(count.load()) {}
  size_t Made() const { return count.load() - start; }

private:
  size_t start;
};
} // namespace allocations
