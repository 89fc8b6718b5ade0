#pragma once
// A span of memory the audio thread will write, named so that whoever prepares for that use (the
// main thread or a worker) can make its pages resident first (PopulateInPlace in LargePages.h).

#include <cstddef>

namespace ferrolith {

struct WorkRoom {
  const void* data = nullptr;
  std::size_t bytes = 0;
  bool operator==(const WorkRoom&) const = default;
};

} // namespace ferrolith
