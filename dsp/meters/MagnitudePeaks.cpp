#include "MagnitudePeaks.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using PairBits = int64_t __attribute__((vector_size(16)));

// The portable steps from sample k on, two samples at a time, then a last single one.
[[gnu::always_inline]] inline double RaiseTail(double value, const double* a, const double* b, int32_t k,
                                               int32_t count) {
  const PairBits magnitude = {INT64_MAX, INT64_MAX};
  Pair largest = {value, value};
  for (; k + 2 <= count; k += 2) {
    Pair x, y;
    std::memcpy(&x, a + k, sizeof(Pair));
    std::memcpy(&y, b + k, sizeof(Pair));
    x = reinterpret_cast<Pair>(reinterpret_cast<PairBits>(x) & magnitude);
    y = reinterpret_cast<Pair>(reinterpret_cast<PairBits>(y) & magnitude);
    const Pair inner = x < y ? y : x;
    largest = largest < inner ? inner : largest;
  }
  for (; k < count; ++k) largest[0] = std::max(largest[0], std::max(std::fabs(a[k]), std::fabs(b[k])));
  return std::max(largest[0], largest[1]);
}

double RaisePortable(double value, const double* a, const double* b, int32_t count) {
  return RaiseTail(value, a, b, 0, count);
}

// max_pd(p, q) gives p where p > q and q otherwise (q also where either is NaN): max_pd(y, x) is
// the inner selection x < y ? y : x, max_pd(inner, largest) the outer one.
__attribute__((target("avx2"))) double RaiseAvx2(double value, const double* a, const double* b, int32_t count) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  __m256d largest = _mm256_set1_pd(value);
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d x = _mm256_and_pd(_mm256_loadu_pd(a + k), magnitude);
    const __m256d y = _mm256_and_pd(_mm256_loadu_pd(b + k), magnitude);
    largest = _mm256_max_pd(_mm256_max_pd(y, x), largest);
  }
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, largest);
  const double rest = RaiseTail(value, a, b, k, count);
  return std::max(std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3])), rest);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) double RaiseAvx512(double value, const double* a, const double* b,
                                                                        int32_t count) {
  const __m512d magnitude = _mm512_castsi512_pd(_mm512_set1_epi64(INT64_MAX));
  __m512d largest = _mm512_set1_pd(value);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m512d x = _mm512_and_pd(_mm512_loadu_pd(a + k), magnitude);
    const __m512d y = _mm512_and_pd(_mm512_loadu_pd(b + k), magnitude);
    // The masked form with every lane written: the plain one leaves GCC warning of an undefined source.
    const __m512d inner = _mm512_mask_max_pd(x, 0xFF, y, x);
    largest = _mm512_mask_max_pd(largest, 0xFF, inner, largest);
  }
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, largest);
  double result = RaiseTail(value, a, b, k, count);
  for (const double lane : lanes) result = std::max(result, lane);
  return result;
}

} // namespace

double RaiseToLargerMagnitudes(VectorPath path, double value, const double* a, const double* b, int32_t count) {
  switch (path) {
    case VectorPath::kAvx512: return RaiseAvx512(value, a, b, count);
    case VectorPath::kAvx2: return RaiseAvx2(value, a, b, count);
    case VectorPath::kPortable: break;
  }
  return RaisePortable(value, a, b, count);
}

double RaiseToLargerMagnitudes(double value, const double* a, const double* b, int32_t count) {
  return RaiseToLargerMagnitudes(BestVectorPath(), value, a, b, count);
}

} // namespace ferrolith
