// The vector builds call glibc's vector math (libmvec) with 32- and 64-byte vectors; those cross
// calls only inside functions built for the matching instruction set, where the vector ABI holds.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "SaturationModelKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "SaturationModel.h"

// glibc's vector math has no header of its own: its functions are declared here under the
// names the x86-64 vector function ABI gives them (d: AVX2, 4 lanes; e: AVX-512, 8 lanes).
extern "C" {
__m256d VectorTanh4(__m256d) __asm__("_ZGVdN4v_tanh");
__m256d VectorSin4(__m256d) __asm__("_ZGVdN4v_sin");
__m256d VectorTan4(__m256d) __asm__("_ZGVdN4v_tan");
__m512d VectorTanh8(__m512d) __asm__("_ZGVeN8v_tanh");
__m512d VectorSin8(__m512d) __asm__("_ZGVeN8v_sin");
__m512d VectorTan8(__m512d) __asm__("_ZGVeN8v_tan");
}

namespace ferrolith {

namespace {

constexpr double kTubeDriveLimit = 3.705064;
constexpr double kTubeDriveSteepness = 1.6788040181225603;

// The scalar steps, exactly those of SaturationModel::SaturateTube and SaturateTape.
double TubeRatioSample(double acc, double a, double b, double limit) {
  const double v = kTubeDriveLimit * std::tanh(kTubeDriveSteepness * acc);
  return std::clamp(SaturationModel::TubeRatio(a * 0.25, b / 9.0, v), -limit, limit);
}

double TapeTermSample(double acc, double a, double b, double cubedDrive) {
  const double m = acc != 0.0 ? std::sin(acc) / std::sin(2.0 * acc) * a : 0.5 * a;
  return cubedDrive * (b * (acc - std::tan(acc)) + m);
}

void TubeRatioPortable(const double* acc, const double* a, const double* b, double limit, double* r, int32_t n) {
  for (int32_t i = 0; i < n; ++i) r[i] = TubeRatioSample(acc[i], a[i], b[i], limit);
}

void TapeTermPortable(const double* acc, const double* a, const double* b, double cubedDrive, double* q, int32_t n) {
  for (int32_t i = 0; i < n; ++i) q[i] = TapeTermSample(acc[i], a[i], b[i], cubedDrive);
}

// exp on whole vectors, within 2 units in the last place of the library's, written out so that
// the four of a tube ratio cost no calls: 2^k e^r, k the integer nearest x / ln 2, |r| <= ln 2 / 2
// (Cody and Waite's two-part ln 2), e^r its Taylor polynomial to r^13 (the first term left out is
// below 5e-18), and 2^k applied in two halves, so that results from the subnormals up to overflow
// come out as the library's. Arguments beyond -746..710 are held there, where the result is
// already 0 or infinite; NaN stays NaN. U is the unsigned 64-bit vector of V's lane count.
template <typename V, typename U>
[[gnu::always_inline]] inline V ExpLanes(V x) {
  constexpr double kLog2e = 1.4426950408889634;
  constexpr double kLn2High = 6.93147180369123816490e-01; // ln 2 to 32 bits: k x kLn2High is exact
  constexpr double kLn2Low = 1.90821492927058770002e-10;
  constexpr double kShifter = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
  x = x < -746.0 ? V{} - 746.0 : x;
  x = x > 710.0 ? V{} + 710.0 : x;
  const V t = x * kLog2e + kShifter;
  const V k = t - kShifter;
  const V r = (x - k * kLn2High) - k * kLn2Low;
  V p = V{} + 1.0 / 6227020800.0; // 1 / 13!
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  // k + 2048 from the low bits of t, split into k1 = half - 1024 and k2 = k - k1, each between
  // -539 and 513; a factor 2^k1 has the exponent field k1 + 1023.
  const U biased = reinterpret_cast<U>(t) - (reinterpret_cast<U>(V{} + kShifter) - 2048u);
  const U half = biased >> 1u;
  const U first = (half - 1u) << 52u;
  const U second = (biased - half - 1u) << 52u;
  return (p * reinterpret_cast<V>(first)) * reinterpret_cast<V>(second);
}

// The steps of TubeRatio on whole vectors, in the scalar order of operations; V is the vector
// type and Math supplies its tanh and the bits type of its lanes.
template <typename V, typename Math>
[[gnu::always_inline]] inline V TubeRatioLanes(V acc, V a, V b, double limit) {
  const V v = kTubeDriveLimit * Math::Tanh(kTubeDriveSteepness * acc);
  a = a * 0.25;
  b = b / 9.0;
  using U = typename Math::Bits;
  V r = (ExpLanes<V, U>(a * v) - ExpLanes<V, U>(-1.2 * v)) / (ExpLanes<V, U>(-v) + ExpLanes<V, U>(b * v)) /
        kTubeDriveLimit;
  r = r == r ? r : V{}; // NaN reads as 0
  r = r * 2.371373705661655 * 0.48752849010338634;
  return r > limit ? V{} + limit : (r < -limit ? V{} - limit : r);
}

template <typename V, typename Math>
[[gnu::always_inline]] inline V TapeTermLanes(V acc, V a, V b, double cubedDrive) {
  const V m = acc != V{} ? Math::Sin(acc) / Math::Sin(2.0 * acc) * a : 0.5 * a;
  return cubedDrive * (b * (acc - Math::Tan(acc)) + m);
}

using Quad = double __attribute__((vector_size(32)));
using Octet = double __attribute__((vector_size(64)));
using QuadBits = uint64_t __attribute__((vector_size(32)));
using OctetBits = uint64_t __attribute__((vector_size(64)));

#pragma GCC push_options
#pragma GCC target("avx2,fma")

struct QuadMath {
  using Bits = QuadBits;
  static Quad Tanh(Quad x) { return reinterpret_cast<Quad>(VectorTanh4(reinterpret_cast<__m256d>(x))); }
  static Quad Sin(Quad x) { return reinterpret_cast<Quad>(VectorSin4(reinterpret_cast<__m256d>(x))); }
  static Quad Tan(Quad x) { return reinterpret_cast<Quad>(VectorTan4(reinterpret_cast<__m256d>(x))); }
};

Quad LoadQuad(const double* p) { return reinterpret_cast<Quad>(_mm256_loadu_pd(p)); }
void StoreQuad(double* p, Quad v) { _mm256_storeu_pd(p, reinterpret_cast<__m256d>(v)); }

// Whole vectors first; the last few samples as one vector padded with zeros.
void TubeRatioAvx2(const double* acc, const double* a, const double* b, double limit, double* r, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    StoreQuad(r + i, TubeRatioLanes<Quad, QuadMath>(LoadQuad(acc + i), LoadQuad(a + i), LoadQuad(b + i), limit));
  if (i < n) {
    double pa[4] = {}, pb[4] = {}, pc[4] = {}, pr[4];
    std::copy(acc + i, acc + n, pc);
    std::copy(a + i, a + n, pa);
    std::copy(b + i, b + n, pb);
    StoreQuad(pr, TubeRatioLanes<Quad, QuadMath>(LoadQuad(pc), LoadQuad(pa), LoadQuad(pb), limit));
    std::copy(pr, pr + (n - i), r + i);
  }
}

void TapeTermAvx2(const double* acc, const double* a, const double* b, double cubedDrive, double* q, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    StoreQuad(q + i, TapeTermLanes<Quad, QuadMath>(LoadQuad(acc + i), LoadQuad(a + i), LoadQuad(b + i), cubedDrive));
  if (i < n) {
    double pa[4] = {}, pb[4] = {}, pc[4] = {}, pq[4];
    std::copy(acc + i, acc + n, pc);
    std::copy(a + i, a + n, pa);
    std::copy(b + i, b + n, pb);
    StoreQuad(pq, TapeTermLanes<Quad, QuadMath>(LoadQuad(pc), LoadQuad(pa), LoadQuad(pb), cubedDrive));
    std::copy(pq, pq + (n - i), q + i);
  }
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx2,fma")

struct OctetMath {
  using Bits = OctetBits;
  static Octet Tanh(Octet x) { return reinterpret_cast<Octet>(VectorTanh8(reinterpret_cast<__m512d>(x))); }
  static Octet Sin(Octet x) { return reinterpret_cast<Octet>(VectorSin8(reinterpret_cast<__m512d>(x))); }
  static Octet Tan(Octet x) { return reinterpret_cast<Octet>(VectorTan8(reinterpret_cast<__m512d>(x))); }
};

Octet LoadOctet(const double* p) { return reinterpret_cast<Octet>(_mm512_loadu_pd(p)); }
void StoreOctet(double* p, Octet v) { _mm512_storeu_pd(p, reinterpret_cast<__m512d>(v)); }

// AddressSanitizer's stand-in stack frames (use-after-return detection) are not aligned for the
// 64-byte spills of these vectors, so the two AVX-512 kernels are left uninstrumented; they
// only read and write the caller's arrays within n.
[[gnu::no_sanitize_address]] void TubeRatioAvx512(const double* acc, const double* a, const double* b, double limit,
                                                  double* r, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    StoreOctet(r + i, TubeRatioLanes<Octet, OctetMath>(LoadOctet(acc + i), LoadOctet(a + i), LoadOctet(b + i), limit));
  if (i < n) {
    double pa[8] = {}, pb[8] = {}, pc[8] = {}, pr[8];
    std::copy(acc + i, acc + n, pc);
    std::copy(a + i, a + n, pa);
    std::copy(b + i, b + n, pb);
    StoreOctet(pr, TubeRatioLanes<Octet, OctetMath>(LoadOctet(pc), LoadOctet(pa), LoadOctet(pb), limit));
    std::copy(pr, pr + (n - i), r + i);
  }
}

[[gnu::no_sanitize_address]] void TapeTermAvx512(const double* acc, const double* a, const double* b, double cubedDrive,
                                                 double* q, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    StoreOctet(q + i,
               TapeTermLanes<Octet, OctetMath>(LoadOctet(acc + i), LoadOctet(a + i), LoadOctet(b + i), cubedDrive));
  if (i < n) {
    double pa[8] = {}, pb[8] = {}, pc[8] = {}, pq[8];
    std::copy(acc + i, acc + n, pc);
    std::copy(a + i, a + n, pa);
    std::copy(b + i, b + n, pb);
    StoreOctet(pq, TapeTermLanes<Octet, OctetMath>(LoadOctet(pc), LoadOctet(pa), LoadOctet(pb), cubedDrive));
    std::copy(pq, pq + (n - i), q + i);
  }
}

#pragma GCC pop_options

} // namespace

// A plain processor check, rather than an ifunc resolver, which runs before sanitizer runtimes
// are ready.
bool SaturationKernelPathAvailable(SaturationKernelPath path) {
  __builtin_cpu_init();
  switch (path) {
    case SaturationKernelPath::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl");
    case SaturationKernelPath::kAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SaturationKernelPath::kPortable: return true;
  }
  return false;
}

SaturationKernelPath BestSaturationKernelPath() {
  static const SaturationKernelPath best = [] {
    if (SaturationKernelPathAvailable(SaturationKernelPath::kAvx512)) return SaturationKernelPath::kAvx512;
    if (SaturationKernelPathAvailable(SaturationKernelPath::kAvx2)) return SaturationKernelPath::kAvx2;
    return SaturationKernelPath::kPortable;
  }();
  return best;
}

void TubeRatioRun(SaturationKernelPath path, const double* acc, const double* a, const double* b, double limit,
                  double* r, int32_t n) {
  switch (path) {
    case SaturationKernelPath::kAvx512: return TubeRatioAvx512(acc, a, b, limit, r, n);
    case SaturationKernelPath::kAvx2: return TubeRatioAvx2(acc, a, b, limit, r, n);
    case SaturationKernelPath::kPortable: return TubeRatioPortable(acc, a, b, limit, r, n);
  }
}

void TapeTermRun(SaturationKernelPath path, const double* acc, const double* a, const double* b, double cubedDrive,
                 double* q, int32_t n) {
  switch (path) {
    case SaturationKernelPath::kAvx512: return TapeTermAvx512(acc, a, b, cubedDrive, q, n);
    case SaturationKernelPath::kAvx2: return TapeTermAvx2(acc, a, b, cubedDrive, q, n);
    case SaturationKernelPath::kPortable: return TapeTermPortable(acc, a, b, cubedDrive, q, n);
  }
}

} // namespace ferrolith
