#pragma once
// The instruction sets the meters' per-sample loops are built for, picked once at run time from
// what the processor offers. Every path gives the portable one's results bit for bit: the same
// operations in the same order, no fused multiply-adds.

#include <array>
#include <cstddef>

namespace ferrolith {

enum class VectorPath { kPortable, kAvx2, kAvx512 };

// The widest path this processor runs (checked once), within the build's limit.
VectorPath BestVectorPath();
// Whether this processor runs path (whatever the build's limit: the tests hold every path the
// processor runs against the portable one).
bool RunsVectorPath(VectorPath path);

// The widest path a build picks: the processor's, unless the build was configured with
// FERROLITH_VECTOR_PATH_LIMIT to measure a narrower path on a processor that has a wider one.
VectorPath VectorPathLimit();
// path, or limit where path is wider.
constexpr VectorPath LimitedVectorPath(VectorPath path, VectorPath limit) {
  return static_cast<int>(path) <= static_cast<int>(limit) ? path : limit;
}

// Every path, narrowest first, for tests that hold each against the portable one.
constexpr std::array<VectorPath, 3> kAllVectorPaths{VectorPath::kPortable, VectorPath::kAvx2, VectorPath::kAvx512};

} // namespace ferrolith
