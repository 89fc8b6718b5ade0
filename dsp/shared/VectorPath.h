#pragma once
// The instruction sets the meters' per-sample loops are built for, picked once at run time from
// what the processor offers. Every path gives the portable one's results bit for bit: the same
// operations in the same order, no fused multiply-adds.

#include <array>
#include <cstddef>

namespace ferrolith {

enum class VectorPath { kPortable, kAvx2, kAvx512 };

// The widest path this processor runs (checked once).
VectorPath BestVectorPath();
// Whether this processor runs path.
bool RunsVectorPath(VectorPath path);

// Every path, narrowest first, for tests that hold each against the portable one.
constexpr std::array<VectorPath, 3> kAllVectorPaths{VectorPath::kPortable, VectorPath::kAvx2, VectorPath::kAvx512};

} // namespace ferrolith
