#pragma once
// Work written once as plain loops, run inlined into a function built for a vector path's
// instruction set, where the compiler takes the loops in vectors of that set. Bit for bit the
// portable build's only where the work's file is built without contraction (no product fused
// with its sum).

#include "VectorPath.h"

namespace ferrolith {

namespace vector_path_work {

template <typename Work>
void Portable(const Work& work) {
  work();
}
template <typename Work>
__attribute__((target("avx2"))) void Avx2(const Work& work) {
  work();
}
// GCC keeps to 256-bit vectors unless the target says otherwise; Clang takes no such option there,
// and vectorizes 512 bits wide once AVX-512 is on.
#if defined(__clang__)
#define FERROLITH_AVX512_TARGET "avx512f,avx512vl,avx512dq"
#else
#define FERROLITH_AVX512_TARGET "avx512f,avx512vl,avx512dq,prefer-vector-width=512"
#endif
template <typename Work>
__attribute__((target(FERROLITH_AVX512_TARGET))) void Avx512(const Work& work) {
  work();
}
#undef FERROLITH_AVX512_TARGET

} // namespace vector_path_work

// work(), built for path's instruction set; work is a lambda marked always_inline.
template <typename Work>
void OnPath(VectorPath path, const Work& work) {
  switch (path) {
    case VectorPath::kAvx512: vector_path_work::Avx512(work); break;
    case VectorPath::kAvx2: vector_path_work::Avx2(work); break;
    case VectorPath::kPortable: vector_path_work::Portable(work); break;
  }
}

} // namespace ferrolith
