#include "VectorPath.h"

namespace ferrolith {

namespace {

// A plain processor check, rather than an ifunc resolver, which runs before sanitizer runtimes
// are ready.
VectorPath CheckProcessor() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
    return VectorPath::kAvx512;
  if (__builtin_cpu_supports("avx2")) return VectorPath::kAvx2;
  return VectorPath::kPortable;
}

} // namespace

VectorPath BestVectorPath() {
  static const VectorPath best = CheckProcessor();
  return best;
}

bool RunsVectorPath(VectorPath path) { return static_cast<int>(path) <= static_cast<int>(BestVectorPath()); }

} // namespace ferrolith
