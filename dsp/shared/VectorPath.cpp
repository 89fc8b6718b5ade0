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

VectorPath ProcessorVectorPath() {
  static const VectorPath best = CheckProcessor();
  return best;
}

} // namespace

VectorPath VectorPathLimit() {
#ifdef FERROLITH_VECTOR_PATH_LIMIT
  return static_cast<VectorPath>(FERROLITH_VECTOR_PATH_LIMIT);
#else
  return VectorPath::kAvx512;
#endif
}

VectorPath BestVectorPath() { return LimitedVectorPath(ProcessorVectorPath(), VectorPathLimit()); }

bool RunsVectorPath(VectorPath path) { return static_cast<int>(path) <= static_cast<int>(ProcessorVectorPath()); }

} // namespace ferrolith
