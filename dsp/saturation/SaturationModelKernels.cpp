// The vector builds call glibc's vector math (libmvec) with 32- and 64-byte vectors; those cross
// calls only inside functions built for the matching instruction set, where the vector ABI holds.
#pragma GCC diagnostic ignored "-Wpsabi"
// The tube kernel's passes are long chains of dependent multiply-adds, a few vectors of them
// unrolled side by side: GCC schedules them into one another only before register allocation
// (off by default on x86), and otherwise leaves each chain waiting on the last.
#if !defined(__clang__)
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif

#include "SaturationModelKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "SaturationModel.h"
#include "VectorPath.h"

// glibc's vector math has no header of its own: its functions are declared here under the
// names the x86-64 vector function ABI gives them (d: AVX2, 4 lanes; e: AVX-512, 8 lanes), built
// for those instruction sets, so that their vectors pass in registers of their width.
extern "C" {
__attribute__((target("avx2"))) __m256d VectorSin4(__m256d) __asm__("_ZGVdN4v_sin");
__attribute__((target("avx2"))) __m256d VectorTan4(__m256d) __asm__("_ZGVdN4v_tan");
__attribute__((target("avx512f"))) __m512d VectorSin8(__m512d) __asm__("_ZGVeN8v_sin");
__attribute__((target("avx512f"))) __m512d VectorTan8(__m512d) __asm__("_ZGVeN8v_tan");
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

using Quad = double __attribute__((vector_size(32)));
using Octet = double __attribute__((vector_size(64)));
using QuadBits = uint64_t __attribute__((vector_size(32)));
using OctetBits = uint64_t __attribute__((vector_size(64)));

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace avx2 {

#include "SaturationVectorSteps.inc"

// The lane operations the kernels take from their instruction set. AtLeast and AtMost are single
// instructions that keep a NaN.
struct QuadMath {
  using Bits = QuadBits;
  static Quad AtLeast(double low, Quad x) {
    return reinterpret_cast<Quad>(_mm256_max_pd(_mm256_set1_pd(low), reinterpret_cast<__m256d>(x)));
  }
  static Quad AtMost(double high, Quad x) {
    return reinterpret_cast<Quad>(_mm256_min_pd(_mm256_set1_pd(high), reinterpret_cast<__m256d>(x)));
  }
  static Quad Exp(Quad x) { return ExpWholeSteps<Quad, QuadBits>(AtMost(kExpHighest, AtLeast(kExpLowest, x))); }
  // Arguments held within +-kExpInRangeLimit (ExpHeld's within +-0.75).
  static constexpr bool kExpInRangeSaves = true;
  static Quad ExpInRange(Quad x) { return ExpInRangeSteps<Quad, QuadBits>(x); }
  static Quad ExpHeld(Quad x) { return ExpInRangeSteps<Quad, QuadBits>(x); }
  static Quad Sin(Quad x) { return reinterpret_cast<Quad>(VectorSin4(reinterpret_cast<__m256d>(x))); }
  static Quad Tan(Quad x) { return reinterpret_cast<Quad>(VectorTan4(reinterpret_cast<__m256d>(x))); }
  static Quad Load(const double* p) { return reinterpret_cast<Quad>(_mm256_loadu_pd(p)); }
  static void Store(double* p, Quad v) { _mm256_storeu_pd(p, reinterpret_cast<__m256d>(v)); }
  // The first count lanes (the others 0), and back.
  static __m256i FirstLanes(int32_t count) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(0, 1, 2, 3));
  }
  static Quad LoadFirst(const double* p, int32_t count) {
    return reinterpret_cast<Quad>(_mm256_maskload_pd(p, FirstLanes(count)));
  }
  static void StoreFirst(double* p, Quad v, int32_t count) {
    _mm256_maskstore_pd(p, FirstLanes(count), reinterpret_cast<__m256d>(v));
  }
};

void TubeRatioAvx2(const double* acc, const double* a, const double* b, double limit, double* r, int32_t n) {
  RunInVectors<TubeRatioKernel, Quad, QuadMath>(acc, a, b, limit, r, n);
}

void TapeTermAvx2(const double* acc, const double* a, const double* b, double cubedDrive, double* q, int32_t n) {
  RunInVectors<TapeTermKernel, Quad, QuadMath>(acc, a, b, cubedDrive, q, n);
}

} // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx2,fma")
#endif

namespace avx512 {

#include "SaturationVectorSteps.inc" // NOLINT(readability-duplicate-include): once per instruction set

// exp on eight lanes, within 2 units in the last place of the library's: 2^(k + j / 16) e^r
// with |r| <= ln 2 / 32, 2^(j / 16) picked from a table of sixteen held in two registers,
// e^r = 1 + r + r^2 g(r) with g a Chebyshev fit of degree 4 (relative error below 2.8e-17), and
// 2^k applied by scalef, which rounds once from the subnormals up to overflow as the library's.
[[gnu::always_inline]] inline Octet ExpSixteenths(Octet x) {
  const Octet t = ShiftedExpSteps<Octet, 16>(x);
  const Octet steps = t - kShifter;
  const Octet r = ExpRemainder<Octet, 16>(x, steps);
  Octet p = Octet{} + 1.3889034377693012e-03;
  p = p * r + 8.333449724528355e-03;
  p = p * r + 4.1666666664959766e-02;
  p = p * r + 0.16666666665301144;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r; // e^r - 1
  constexpr Octet kLowEighths = {1.0,
                                 1.0442737824274138,
                                 1.0905077326652577,
                                 1.1387886347566916,
                                 1.189207115002721,
                                 1.241857812073484,
                                 1.2968395546510096,
                                 1.3542555469368927};
  constexpr Octet kHighEighths = {1.4142135623730951, 1.4768261459394993, 1.5422108254079407, 1.6104903319492543,
                                  1.681792830507429,  1.7562521603732995, 1.8340080864093424, 1.9152065613971474};
  // The index's lowest three bits pick a lane and the fourth the register.
  const Octet step = reinterpret_cast<Octet>(_mm512_permutex2var_pd(reinterpret_cast<__m512d>(kLowEighths),
                                                                    reinterpret_cast<__m512i>(t),
                                                                    reinterpret_cast<__m512d>(kHighEighths)));
  const Octet mantissa = step + step * p;
  // scalef multiplies by 2 to the floor of its second operand, k + j / 16.
  return reinterpret_cast<Octet>(_mm512_maskz_scalef_pd(0xff, reinterpret_cast<__m512d>(mantissa),
                                                        reinterpret_cast<__m512d>(steps * (1.0 / 16.0))));
}

// Left uninstrumented as the AVX-512 kernels are (see TubeRatioAvx512), for builds that do not
// inline them.
struct OctetMath {
  using Bits = OctetBits;
  [[gnu::no_sanitize_address]] static Octet AtLeast(double low, Octet x) {
    return reinterpret_cast<Octet>(_mm512_maskz_max_pd(0xff, _mm512_set1_pd(low), reinterpret_cast<__m512d>(x)));
  }
  [[gnu::no_sanitize_address]] static Octet AtMost(double high, Octet x) {
    return reinterpret_cast<Octet>(_mm512_maskz_min_pd(0xff, _mm512_set1_pd(high), reinterpret_cast<__m512d>(x)));
  }
  [[gnu::no_sanitize_address]] static Octet Exp(Octet x) {
    return ExpSixteenths(AtMost(kExpHighest, AtLeast(kExpLowest, x)));
  }
  // Scalef gets every result right: only the two limits would be saved.
  static constexpr bool kExpInRangeSaves = false;
  [[gnu::no_sanitize_address]] static Octet ExpInRange(Octet x) { return ExpSixteenths(x); }
  [[gnu::no_sanitize_address]] static Octet ExpHeld(Octet x) { return ExpSixteenths(x); }
  [[gnu::no_sanitize_address]] static Octet Sin(Octet x) {
    return reinterpret_cast<Octet>(VectorSin8(reinterpret_cast<__m512d>(x)));
  }
  [[gnu::no_sanitize_address]] static Octet Tan(Octet x) {
    return reinterpret_cast<Octet>(VectorTan8(reinterpret_cast<__m512d>(x)));
  }
  [[gnu::no_sanitize_address]] static Octet Load(const double* p) {
    return reinterpret_cast<Octet>(_mm512_loadu_pd(p));
  }
  [[gnu::no_sanitize_address]] static void Store(double* p, Octet v) {
    _mm512_storeu_pd(p, reinterpret_cast<__m512d>(v));
  }
  [[gnu::no_sanitize_address]] static Octet LoadFirst(const double* p, int32_t count) {
    return reinterpret_cast<Octet>(_mm512_maskz_loadu_pd(static_cast<__mmask8>((1u << count) - 1u), p));
  }
  [[gnu::no_sanitize_address]] static void StoreFirst(double* p, Octet v, int32_t count) {
    _mm512_mask_storeu_pd(p, static_cast<__mmask8>((1u << count) - 1u), reinterpret_cast<__m512d>(v));
  }
};

// AddressSanitizer's stand-in stack frames (use-after-return detection) are not aligned for the
// 64-byte spills of these vectors, so the two AVX-512 kernels are left uninstrumented; they
// only read and write the caller's arrays within n.
[[gnu::no_sanitize_address]] void TubeRatioAvx512(const double* acc, const double* a, const double* b, double limit,
                                                  double* r, int32_t n) {
  RunInVectors<TubeRatioKernel, Octet, OctetMath>(acc, a, b, limit, r, n);
}

[[gnu::no_sanitize_address]] void TapeTermAvx512(const double* acc, const double* a, const double* b, double cubedDrive,
                                                 double* q, int32_t n) {
  RunInVectors<TapeTermKernel, Octet, OctetMath>(acc, a, b, cubedDrive, q, n);
}

} // namespace avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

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
    // The build's limit on the engine's vector paths holds for these kernels too.
    const auto limit = static_cast<SaturationKernelPath>(VectorPathLimit());
    if (limit >= SaturationKernelPath::kAvx512 && SaturationKernelPathAvailable(SaturationKernelPath::kAvx512))
      return SaturationKernelPath::kAvx512;
    if (limit >= SaturationKernelPath::kAvx2 && SaturationKernelPathAvailable(SaturationKernelPath::kAvx2))
      return SaturationKernelPath::kAvx2;
    return SaturationKernelPath::kPortable;
  }();
  return best;
}

void TubeRatioRun(SaturationKernelPath path, const double* acc, const double* a, const double* b, double limit,
                  double* r, int32_t n) {
  switch (path) {
    case SaturationKernelPath::kAvx512: return avx512::TubeRatioAvx512(acc, a, b, limit, r, n);
    case SaturationKernelPath::kAvx2: return avx2::TubeRatioAvx2(acc, a, b, limit, r, n);
    case SaturationKernelPath::kPortable: return TubeRatioPortable(acc, a, b, limit, r, n);
  }
}

void TapeTermRun(SaturationKernelPath path, const double* acc, const double* a, const double* b, double cubedDrive,
                 double* q, int32_t n) {
  switch (path) {
    case SaturationKernelPath::kAvx512: return avx512::TapeTermAvx512(acc, a, b, cubedDrive, q, n);
    case SaturationKernelPath::kAvx2: return avx2::TapeTermAvx2(acc, a, b, cubedDrive, q, n);
    case SaturationKernelPath::kPortable: return TapeTermPortable(acc, a, b, cubedDrive, q, n);
  }
}

} // namespace ferrolith
