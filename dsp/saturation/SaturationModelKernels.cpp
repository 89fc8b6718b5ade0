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
__m256d VectorSin4(__m256d) __asm__("_ZGVdN4v_sin");
__m256d VectorTan4(__m256d) __asm__("_ZGVdN4v_tan");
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

// The shared steps of the vector exps: x = (k + j / kSteps) ln 2 + r with k + j / kSteps the
// nearest multiple of 1 / kSteps to x / ln 2, so |r| <= ln 2 / (2 kSteps) (Cody and Waite's
// two-part ln 2: k x kLn2High is exact for the arguments met here). Math::Exp holds arguments to
// -746..710, beyond which the result is already 0 or infinite; NaN stays NaN.
constexpr double kLog2e = 1.4426950408889634;
constexpr double kLn2High = 6.93147180369123816490e-01; // ln 2 to 32 bits
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kShifter = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
constexpr double kExpLowest = -746.0;
constexpr double kExpHighest = 710.0;

// t, which holds the integer k kSteps + j in its low bits, and from that integer as a double
// (t - kShifter), r.
template <typename V, int kSteps>
[[gnu::always_inline]] inline V ShiftedExpSteps(V x) {
  return x * (kSteps * kLog2e) + kShifter;
}

template <typename V, int kSteps>
[[gnu::always_inline]] inline V ExpRemainder(V x, V steps) {
  return (x - steps * (kLn2High / kSteps)) - steps * (kLn2Low / kSteps);
}

// q(r) with e^r = 1 + r q(r) for |r| <= ln 2 / 2: q(r) = 1 + r g(r), g a Chebyshev fit of
// degree 9, so that e^r is within 1.3e-17 of its value relative to it and e^r - 1 relative to
// e^r - 1.
template <typename V>
[[gnu::always_inline]] inline V ExpQuotient(V r) {
  V q = V{} + 2.510038549551032e-08;
  q = q * r + 2.7620088445409746e-07;
  q = q * r + 2.7557268459997064e-06;
  q = q * r + 2.4801521295954376e-05;
  q = q * r + 1.9841269863053618e-04;
  q = q * r + 1.3888888917213717e-03;
  q = q * r + 8.333333333330062e-03;
  q = q * r + 4.166666666662413e-02;
  q = q * r + 0.16666666666666669;
  q = q * r + 0.5000000000000001;
  return q * r + 1.0;
}

// exp on four lanes, within 2 units in the last place of the library's: 2^k e^r with
// |r| <= ln 2 / 2 and 2^k applied in two halves, so that results from the subnormals up to
// overflow come out as the library's. U is the unsigned 64-bit vector of V's lane count.
template <typename V, typename U>
[[gnu::always_inline]] inline V ExpWholeSteps(V x) {
  const V t = ShiftedExpSteps<V, 1>(x);
  const V r = ExpRemainder<V, 1>(x, t - kShifter);
  const V p = ExpQuotient(r) * r + 1.0;
  // k + 2048 from the low bits of t, split into k1 = half - 1024 and k2 = k - k1, each between
  // -539 and 513; a factor 2^k1 has the exponent field k1 + 1023.
  const U biased = reinterpret_cast<U>(t) - (reinterpret_cast<U>(V{} + kShifter) - 2048u);
  const U half = biased >> 1u;
  const U first = (half - 1u) << 52u;
  const U second = (biased - half - 1u) << 52u;
  return (p * reinterpret_cast<V>(first)) * reinterpret_cast<V>(second);
}

// e^x - 1 for x in kExpMinusOneLowest..0 (NaN stays NaN), within a few units in the last place
// of its own value however close x is to 0: (e^r - 1) 2^k + (2^k - 1), the second term exact.
// Below kExpMinusOneLowest, e^x is less than half a unit in the last place of 1.
constexpr double kExpMinusOneLowest = -40.0;

template <typename V, typename U>
[[gnu::always_inline]] inline V ExpMinusOneLanes(V x) {
  const V t = ShiftedExpSteps<V, 1>(x);
  const V r = ExpRemainder<V, 1>(x, t - kShifter);
  const V p = ExpQuotient(r) * r;
  const U exponent = (reinterpret_cast<U>(t) - (reinterpret_cast<U>(V{} + kShifter) - 1023u)) << 52u;
  const V scale = reinterpret_cast<V>(exponent); // 2^k
  return p * scale + (scale - 1.0);
}

// The tube ratio's divisor and the two factors after it, in one.
constexpr double kTubeRatioScale = 2.371373705661655 * 0.48752849010338634 / kTubeDriveLimit;

template <typename V, typename Math>
[[gnu::always_inline]] inline V TapeTermLanes(V acc, V a, V b, double cubedDrive) {
  const V m = acc != V{} ? Math::Sin(acc) / Math::Sin(2.0 * acc) * a : 0.5 * a;
  return cubedDrive * (b * (acc - Math::Tan(acc)) + m);
}

// The two kernels over a number of whole vectors (up to 64 samples). These and the templates
// above are always inlined into the functions built for an instruction set below: those pass
// vectors to the Math operations in registers of their width, which code built without the
// instruction set would not.
//
// The tube's: the steps of TubeRatio, V being the vector type and Math supplying its lane
// operations and the bits type of its lanes, in passes over up to 64 samples. Each sample's
// steps form one long chain (tanh, division, exp, division), and the passes cut it in pieces so
// that the processor overlaps more samples.
//
// The drive v = kTubeDriveLimit tanh(y), y = kTubeDriveSteepness acc, comes from m = e^-2|y| - 1
// as kTubeDriveLimit (-m) / (2 + m) with the sign of acc, within a few units in the last place of
// its own value down to the smallest, which a large level term multiplies. e^-v and e^-1.2v come
// as the fifth and sixth powers of e^-0.2v, within 12 units in the last place, and the three
// divisions of the ratio as one. Where the numerator cancels, its error stays that of its larger
// term, at most twice the denominator, so the ratio is off by a few units in the last place of 1
// at most.
struct TubeRatioKernel {
  template <typename V, typename Math>
  [[gnu::always_inline, gnu::no_sanitize_address]] static void Run(const double* acc, const double* a, const double* b,
                                                                   double limit, double* r, int32_t vectors) {
    using U = typename Math::Bits;
    constexpr U kSign = U{} + 0x8000000000000000u;
    constexpr int32_t kLanes = sizeof(V) / sizeof(double);
    constexpr int32_t kMaxVectors = 64 / kLanes;
    V carried[kMaxVectors]; // each pass's results for the next
    V denominator[kMaxVectors];
    for (int32_t k = 0; k < vectors; ++k) {
      const U bits = reinterpret_cast<U>(Math::Load(acc + k * kLanes));
      const V down = (-2.0 * kTubeDriveSteepness) * reinterpret_cast<V>(bits & ~kSign);
      carried[k] = ExpMinusOneLanes<V, U>(Math::AtLeast(kExpMinusOneLowest, down));
    }
    for (int32_t k = 0; k < vectors; ++k) {
      const V m = carried[k];
      const V magnitude = (-kTubeDriveLimit * m) / (2.0 + m);
      const U sign = reinterpret_cast<U>(Math::Load(acc + k * kLanes)) & kSign;
      carried[k] = reinterpret_cast<V>(reinterpret_cast<U>(magnitude) | sign);
    }
    for (int32_t k = 0; k < vectors; ++k) {
      const V v = carried[k];
      const V w = Math::ExpHeld(-0.2 * v); // |0.2 v| < 0.75
      const V w2 = w * w;
      const V w4 = w2 * w2;
      const V numerator = Math::Exp(Math::Load(a + k * kLanes) * 0.25 * v) - w4 * w2;
      carried[k] = numerator * kTubeRatioScale;
      denominator[k] = w4 * w + Math::Exp(Math::Load(b + k * kLanes) * (v * (1.0 / 9.0)));
    }
    for (int32_t k = 0; k < vectors; ++k) {
      const V ratio = Math::AtLeast(-limit, Math::AtMost(limit, carried[k] / denominator[k]));
      Math::Store(r + k * kLanes, ratio == ratio ? ratio : V{}); // NaN reads as 0
    }
  }
};

struct TapeTermKernel {
  template <typename V, typename Math>
  [[gnu::always_inline]] static void Run(const double* acc, const double* a, const double* b, double cubedDrive,
                                         double* q, int32_t vectors) {
    constexpr int32_t kLanes = sizeof(V) / sizeof(double);
    for (int32_t i = 0; i < vectors * kLanes; i += kLanes) {
      Math::Store(q + i, TapeTermLanes<V, Math>(Math::Load(acc + i), Math::Load(a + i), Math::Load(b + i), cubedDrive));
    }
  }
};

// A kernel over n samples: whole vectors up to 64 samples at a time, then the last few samples as
// one vector padded with zeros. The last samples are moved with masked vector loads and stores:
// the AVX-512 kernels are left uninstrumented (see TubeRatioAvx512), and a copy loop the compiler
// turns into a library call would take their stack to instrumented code. This and
// TubeRatioKernel, whose locals live in those kernels' frames, are built without
// AddressSanitizer's marks of their locals' scopes: in a frame left uninstrumented nothing clears
// those marks again, and the next function to use that stack would be taken for reading out of
// scope. (Where they are inlined into instrumented code, its reads and writes are still checked.)
template <typename Kernel, typename V, typename Math>
[[gnu::always_inline, gnu::no_sanitize_address]] inline void
RunInVectors(const double* acc, const double* a, const double* b, double parameter, double* out, int32_t n) {
  constexpr int32_t kLanes = sizeof(V) / sizeof(double);
  constexpr int32_t kMaxVectors = 64 / kLanes;
  const int32_t whole = n / kLanes;
  for (int32_t k = 0; k < whole; k += kMaxVectors) {
    const int32_t i = k * kLanes;
    Kernel::template Run<V, Math>(acc + i, a + i, b + i, parameter, out + i,
                                  whole - k < kMaxVectors ? whole - k : kMaxVectors);
  }
  const int32_t i = whole * kLanes;
  if (i < n) {
    alignas(64) double pa[kLanes], pb[kLanes], pc[kLanes], po[kLanes];
    Math::Store(pc, Math::LoadFirst(acc + i, n - i));
    Math::Store(pa, Math::LoadFirst(a + i, n - i));
    Math::Store(pb, Math::LoadFirst(b + i, n - i));
    Kernel::template Run<V, Math>(pc, pa, pb, parameter, po, 1);
    Math::StoreFirst(out + i, Math::Load(po), n - i);
  }
}

using Quad = double __attribute__((vector_size(32)));
using Octet = double __attribute__((vector_size(64)));
using QuadBits = uint64_t __attribute__((vector_size(32)));
using OctetBits = uint64_t __attribute__((vector_size(64)));

#pragma GCC push_options
#pragma GCC target("avx2,fma")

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
  static Quad ExpHeld(Quad x) { return ExpWholeSteps<Quad, QuadBits>(x); }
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

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx2,fma")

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
