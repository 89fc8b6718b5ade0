// The vector builds pass 32- and 64-byte vectors only between functions built for the matching
// instruction set and inlined into one another, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "HalfBandKernel.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "CacheLineAllocator.h"

namespace resampler {

namespace {

// The taps are summed in strides of the widest vector (kStride): 0, 8, 16, ..., then 1, 9, 17,
// ..., so that the vector builds can slide one window of loaded samples along each stride (a
// sample vector loaded for one block of outputs serves the next block at the next tap of the
// stride) instead of loading two vectors per multiply-add. Every build sums in this order.
constexpr int kStride = 8;

// The portable sums, tap by tap in the same order as the vector builds.
double FoldedAt(const double* taps, int halfLength, const double* stream, int j) {
  const double* newer = stream + 2 * halfLength - 1 + j;
  const double* older = stream + j;
  double sum = 0.0;
  for (int first = 0; first < kStride && first < halfLength; ++first)
    for (int i = first; i < halfLength; i += kStride) sum += taps[i] * (newer[-i] + older[i]);
  return sum;
}

// The same sums with every multiply and add fused, as the vector builds form each lane: their
// outputs short of a whole vector equal what a vector would give, so no output depends on where
// a block or an alignment boundary fell.
[[gnu::always_inline]] inline double FusedFoldedAt(const double* taps, int halfLength, const double* stream, int j) {
  const double* newer = stream + 2 * halfLength - 1 + j;
  const double* older = stream + j;
  double sum = 0.0;
  for (int first = 0; first < kStride && first < halfLength; ++first)
    for (int i = first; i < halfLength; i += kStride) sum = __builtin_fma(taps[i], newer[-i] + older[i], sum);
  return sum;
}

void UpPortable(const double* taps, int halfLength, const double* stream, int n, double* out) {
  for (int j = 0; j < n; ++j) {
    out[2 * j] = FoldedAt(taps, halfLength, stream, j);
    out[2 * j + 1] = stream[j + halfLength];
  }
}

void DownPortable(const double* taps, int halfLength, const double* stream, const double* centre, int n, double* out) {
  for (int j = 0; j < n; ++j) out[j] = 0.5 * (FoldedAt(taps, halfLength, stream, j) + centre[j]);
}

void SplitPortable(const double* input, int n, int phase, double* first, double* second) {
  for (int j = 0; j < n; ++j) {
    first[j] = input[2 * j + phase];
    second[j] = input[2 * j + 1 - phase];
  }
}

void DownSplitPortable(const double* taps, int halfLength, const double* stream, const double* centre, int n, int phase,
                       double* first, double* second) {
  for (int m = 0; m < n / 2; ++m) {
    const double pair[2] = {0.5 * (FoldedAt(taps, halfLength, stream, 2 * m) + centre[2 * m]),
                            0.5 * (FoldedAt(taps, halfLength, stream, 2 * m + 1) + centre[2 * m + 1])};
    first[m] = pair[phase];
    second[m] = pair[1 - phase];
  }
}

// Each tap count the designs give the later stages, with its own build.
template <template <int> typename Run, typename... Args>
[[gnu::always_inline]] inline bool WithFewTaps(int halfLength, Args... args) {
  switch (halfLength) {
    case 2: Run<2>::Go(args...); return true;
    case 3: Run<3>::Go(args...); return true;
    case 4: Run<4>::Go(args...); return true;
    case 5: Run<5>::Go(args...); return true;
    case 6: Run<6>::Go(args...); return true;
    case 7: Run<7>::Go(args...); return true;
    case 8: Run<8>::Go(args...); return true;
    default: return false;
  }
}

// The first stage's tap count, which its design gives, with its own build; any other goes the
// general way.
template <template <int> typename Run, typename... Args>
[[gnu::always_inline]] inline bool WithManyTaps(int halfLength, Args... args) {
  constexpr int kFirstStageTaps = 48;
  if (halfLength != kFirstStageTaps) return false;
  Run<kFirstStageTaps>::Go(args...);
  return true;
}

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace avx2 {

#include "HalfBandVectorLoops.inc"

struct Avx2Ops {
  using V = __m256d;
  static constexpr int kWidth = 4;
  static V Zero() { return _mm256_setzero_pd(); }
  static V Broadcast(double x) { return _mm256_set1_pd(x); }
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  // p[0..7] = a0 c0 a1 c1 a2 c2 a3 c3
  static void StoreInterleaved(double* p, V a, V c) {
    const V low = _mm256_unpacklo_pd(a, c);  // a0 c0 a2 c2
    const V high = _mm256_unpackhi_pd(a, c); // a1 c1 a3 c3
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(low, high, 0x20));
    _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(low, high, 0x31));
  }
  // a b = x0 .. x7: the samples at phase (x0 x2 x4 x6 for phase 0) to first, the others to second
  static void SplitStore(V a, V b, int phase, double* first, double* second) {
    const V low = _mm256_permute2f128_pd(a, b, 0x20);  // x0 x1 x4 x5
    const V high = _mm256_permute2f128_pd(a, b, 0x31); // x2 x3 x6 x7
    const V even = _mm256_unpacklo_pd(low, high);      // x0 x2 x4 x6
    const V odd = _mm256_unpackhi_pd(low, high);       // x1 x3 x5 x7
    _mm256_storeu_pd(first, phase == 0 ? even : odd);
    _mm256_storeu_pd(second, phase == 0 ? odd : even);
  }
};

// Four pairs a step, each vector of two pairs put in order as it loads (x0 x2 x1 x3 and x5 x7 x4
// x6): one blend gives the even samples, and the odd ones are the two halves left, stored as they
// are. Six instructions, where splitting two plain loads takes eight (SplitWith); two steps a
// turn of the loop halve its own three.
void SplitAvx2(const double* input, int n, int phase, double* first, double* second) {
  double* even = phase == 0 ? first : second;
  double* odd = phase == 0 ? second : first;
  const auto step = [&](int j) __attribute__((always_inline)) {
    const __m256d low = _mm256_permute4x64_pd(_mm256_loadu_pd(input + 2 * j), 0xD8);      // x0 x2 x1 x3
    const __m256d high = _mm256_permute4x64_pd(_mm256_loadu_pd(input + 2 * j + 4), 0x8D); // x5 x7 x4 x6
    _mm256_storeu_pd(even + j, _mm256_blend_pd(low, high, 0b1100));
    _mm_storeu_pd(odd + j, _mm256_extractf128_pd(low, 1));
    _mm_storeu_pd(odd + j + 2, _mm256_castpd256_pd128(high));
  };
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    step(j);
    step(j + 4);
  }
  if (j + 4 <= n) {
    step(j);
    j += 4;
  }
  SplitPortable(input + 2 * j, n - j, phase, first + j, second + j);
}

// Six vectors of outputs a block: each vector's sum is a chain of multiply-adds, one per tap, and
// six chains side by side keep the multiply-add units busy through each one's latency, where four
// left them waiting (the first stage's 48 taps measured a fifth faster at 2x and 4x); eight spill
// out of AVX2's sixteen registers.
void UpAvx2(const double* taps, int halfLength, const double* stream, int n, double* out) {
  UpWith<Avx2Ops, 6>(taps, halfLength, stream, n, out);
}

void DownAvx2(const double* taps, int halfLength, const double* stream, const double* centre, int n, double* out) {
  DownWith<Avx2Ops, 6>(taps, halfLength, stream, centre, n, out);
}

void DownSplitAvx2(const double* taps, int halfLength, const double* stream, const double* centre, int n, int phase,
                   double* first, double* second) {
  DownSplitWith<Avx2Ops, 6>(taps, halfLength, stream, centre, n, phase, first, second);
}

// The later stages (two to eight taps, one step per stride) with their tap count built in: the
// taps' broadcasts stay in registers across the blocks, and the loop over the strides, which at
// two taps cost as much as the sums, is gone. The sums are FoldedBlocks', operation for operation.
template <int kTaps>
struct FewTaps {
  static constexpr int kBlocks = kTaps <= 4 ? 8 : 4; // the taps and the blocks share the sixteen registers
  static constexpr int kStep = kBlocks * Avx2Ops::kWidth;
  Avx2Ops::V tap[kTaps];

  explicit FewTaps(const double* taps) {
    for (int i = 0; i < kTaps; ++i) tap[i] = Avx2Ops::Broadcast(taps[i]);
  }
  [[gnu::always_inline]] void Folded(const double* stream, int j, Avx2Ops::V (&acc)[kBlocks]) const {
    constexpr int w = Avx2Ops::kWidth;
    const double* newer = stream + 2 * kTaps - 1 + j;
    const double* older = stream + j;
    for (int b = 0; b < kBlocks; ++b) acc[b] = Avx2Ops::Zero();
    for (int i = 0; i < kTaps; ++i)
      for (int b = 0; b < kBlocks; ++b)
        acc[b] =
            Avx2Ops::MulAdd(tap[i], Avx2Ops::Add(Avx2Ops::Load(newer + b * w - i), Avx2Ops::Load(older + b * w + i)),
                            acc[b]);
  }
  // Sums each whole block of outputs from the first on and hands it to write(j, sums); returns
  // the first output left over.
  template <typename Write>
  [[gnu::always_inline]] int Blocks(const double* stream, int n, Write write) const {
    int j = 0;
    for (; j + kStep <= n; j += kStep) {
      Avx2Ops::V acc[kBlocks];
      Folded(stream, j, acc);
      write(j, acc);
    }
    return j;
  }
};

template <int kTaps>
struct UpFewTaps {
  static void Go(const double* taps, const double* stream, int n, double* out) {
    const int j = FewTaps<kTaps>(taps).Blocks(
        stream, n, [&](int at, const auto& acc) __attribute__((always_inline)) {
          for (int b = 0; b < FewTaps<kTaps>::kBlocks; ++b)
            Avx2Ops::StoreInterleaved(out + 2 * (at + 4 * b), acc[b], Avx2Ops::Load(stream + at + 4 * b + kTaps));
        });
    UpWith<Avx2Ops, 6>(taps, kTaps, stream + j, n - j, out + 2 * j);
  }
};

template <int kTaps>
struct DownFewTaps {
  static void Go(const double* taps, const double* stream, const double* centre, int n, double* out) {
    const Avx2Ops::V half = Avx2Ops::Broadcast(0.5);
    const int j = FewTaps<kTaps>(taps).Blocks(
        stream, n, [&](int at, const auto& acc) __attribute__((always_inline)) {
          for (int b = 0; b < FewTaps<kTaps>::kBlocks; ++b)
            Avx2Ops::Store(out + at + 4 * b,
                           Avx2Ops::Mul(half, Avx2Ops::Add(acc[b], Avx2Ops::Load(centre + at + 4 * b))));
        });
    DownWith<Avx2Ops, 6>(taps, kTaps, stream + j, centre + j, n - j, out + j);
  }
};

template <int kTaps>
struct DownSplitFewTaps {
  static void Go(const double* taps, const double* stream, const double* centre, int n, int phase, double* first,
                 double* second) {
    const Avx2Ops::V half = Avx2Ops::Broadcast(0.5);
    const int j = FewTaps<kTaps>(taps).Blocks(
        stream, n, [&](int at, const auto& acc) __attribute__((always_inline)) {
          for (int b = 0; b < FewTaps<kTaps>::kBlocks; b += 2) {
            const int k = at + 4 * b;
            Avx2Ops::SplitStore(Avx2Ops::Mul(half, Avx2Ops::Add(acc[b], Avx2Ops::Load(centre + k))),
                                Avx2Ops::Mul(half, Avx2Ops::Add(acc[b + 1], Avx2Ops::Load(centre + k + 4))), phase,
                                first + k / 2, second + k / 2);
          }
        });
    DownSplitWith<Avx2Ops, 6>(taps, kTaps, stream + j, centre + j, n - j, phase, first + j / 2, second + j / 2);
  }
};

// The first stage's filter, whose design gives it 48 taps (six steps along each of the eight
// strides), with its tap count built in and every step unrolled. Along a stride, block b at step k
// reads the newer samples' vector b - 2k and the older samples' vector b + 2k, so each vector
// serves up to three blocks at three steps. The newer ones are loaded once and stay in registers
// while they serve (six at a time, beside the six sums and the tap), and every addition reads its
// older vector straight from memory, which takes no instruction of its own: two loads a step
// where the general loop, holding both kinds, needs four and spills sums besides. The compiler
// would merge the repeated reads of an older vector into a register of its own, so each step
// reads them through one of three copies of the address that it cannot tell apart, made anew
// each stride (the vectors of a stride four on are the same again); and it would read a newer
// vector from memory again rather than keep it, so each one is hidden from it once loaded. The
// sums are FoldedBlocks', operation for operation.
template <int kTaps>
struct ManyTaps {
  template <int kBlocks>
  [[gnu::always_inline]] static void Folded(const double* taps, const double* stream, int j,
                                            Avx2Ops::V (&acc)[kBlocks]) {
    constexpr int w = Avx2Ops::kWidth;
    const double* newer = stream + 2 * kTaps - 1 + j;
    const double* older[3] = {stream + j, stream + j, stream + j};
    for (int b = 0; b < kBlocks; ++b) acc[b] = Avx2Ops::Zero();
#pragma GCC unroll 8
    for (int first = 0; first < kStride; ++first) {
      asm("" : "+r"(newer), "+r"(older[0]), "+r"(older[1]), "+r"(older[2]));
      Avx2Ops::V held[kBlocks]; // the newer samples of each block at this step
#pragma GCC unroll 8
      for (int i = first; i < kTaps; i += kStride) {
        for (int b = kBlocks - 1; b >= 0; --b) {
          if (i != first && b >= 2) {
            held[b] = held[b - 2];
          } else {
            held[b] = Avx2Ops::Load(newer + b * w - i);
            asm("" : "+x"(held[b]));
          }
        }
        const Avx2Ops::V tap = Avx2Ops::Broadcast(taps[i]);
        const double* read = older[i / kStride % 3];
        // The multiply-add (acc[b] + tap x sum, rounded once, as Avx2Ops::MulAdd) is spelled out
        // so that each block's sum stays in the register it builds in: left to choose, the
        // compiler moves sums between registers a dozen times a block.
        for (int b = 0; b < kBlocks; ++b) {
          const Avx2Ops::V sum = Avx2Ops::Add(held[b], Avx2Ops::Load(read + b * w + i));
          asm("vfmadd231pd %2, %1, %0" : "+x"(acc[b]) : "x"(tap), "x"(sum));
        }
      }
    }
  }
  // Sums the outputs from the first on in blocks of six vectors, then of two, and hands each
  // block to write(j, sums); returns the first output left over. (Two vectors share no loads, but
  // unrolled they still take a fifth fewer instructions than the general loop.)
  template <typename Write>
  [[gnu::always_inline]] static int Blocks(const double* taps, const double* stream, int n, Write write) {
    constexpr int w = Avx2Ops::kWidth;
    int j = 0;
    for (; j + 6 * w <= n; j += 6 * w) {
      Avx2Ops::V acc[6];
      Folded(taps, stream, j, acc);
      write(j, acc);
    }
    for (; j + 2 * w <= n; j += 2 * w) {
      Avx2Ops::V acc[2];
      Folded(taps, stream, j, acc);
      write(j, acc);
    }
    return j;
  }
};

template <int kTaps>
struct UpManyTaps {
  static void Go(const double* taps, const double* stream, int n, double* out) {
    const int j = ManyTaps<kTaps>::Blocks(
        taps, stream, n, [&](int at, const auto& acc) __attribute__((always_inline)) {
          for (int b = 0; b < static_cast<int>(std::size(acc)); ++b)
            Avx2Ops::StoreInterleaved(out + 2 * (at + 4 * b), acc[b], Avx2Ops::Load(stream + at + 4 * b + kTaps));
        });
    UpWith<Avx2Ops, 6>(taps, kTaps, stream + j, n - j, out + 2 * j);
  }
};

template <int kTaps>
struct DownManyTaps {
  static void Go(const double* taps, const double* stream, const double* centre, int n, double* out) {
    const Avx2Ops::V half = Avx2Ops::Broadcast(0.5);
    const int j = ManyTaps<kTaps>::Blocks(
        taps, stream, n, [&](int at, const auto& acc) __attribute__((always_inline)) {
          for (int b = 0; b < static_cast<int>(std::size(acc)); ++b)
            Avx2Ops::Store(out + at + 4 * b,
                           Avx2Ops::Mul(half, Avx2Ops::Add(acc[b], Avx2Ops::Load(centre + at + 4 * b))));
        });
    DownWith<Avx2Ops, 6>(taps, kTaps, stream + j, centre + j, n - j, out + j);
  }
};

} // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx2,fma")
#endif

namespace avx512 {

#include "HalfBandVectorLoops.inc" // NOLINT(readability-duplicate-include): once per instruction set

struct Avx512Ops {
  using V = __m512d;
  static constexpr int kWidth = 8;
  static V Zero() { return _mm512_setzero_pd(); }
  static V Broadcast(double x) { return _mm512_set1_pd(x); }
  static V Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, V v) { _mm512_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
  // p[0..15] = a0 c0 a1 c1 ... a7 c7
  static void StoreInterleaved(double* p, V a, V c) {
    const __m512i lowOrder = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
    const __m512i highOrder = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
    _mm512_storeu_pd(p, _mm512_permutex2var_pd(a, lowOrder, c));
    _mm512_storeu_pd(p + 8, _mm512_permutex2var_pd(a, highOrder, c));
  }
  // a b = x0 .. x15: the samples at phase (x0 x2 .. x14 for phase 0) to first, the others to second
  static void SplitStore(V a, V b, int phase, double* first, double* second) {
    const __m512i evenOrder = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i oddOrder = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    const V even = _mm512_permutex2var_pd(a, evenOrder, b);
    const V odd = _mm512_permutex2var_pd(a, oddOrder, b);
    _mm512_storeu_pd(first, phase == 0 ? even : odd);
    _mm512_storeu_pd(second, phase == 0 ? odd : even);
  }
};

void SplitAvx512(const double* input, int n, int phase, double* first, double* second) {
  SplitWith<Avx512Ops>(input, n, phase, first, second);
}

// The later stages have at most eight taps, a single step per stride, so no loaded vector serves
// two taps; unaligned wide loads (most of which straddle two cache lines) would bound them. From
// the first output whose samples start a cache line on, each block loads its samples as aligned
// vectors once and shifts every tap's window out of two neighbours in registers.
// Vectors of consecutive samples held in registers: every tap's window for a block of outputs is
// shifted out of two neighbours. The first vector starts kOffset samples before the oldest sample
// of the block's first output.
template <int kTaps, int kBlocks, int kOffset = 0>
struct Windows {
  static constexpr int kSpan = 2 * kTaps - 1; // the newest sample an output reads, after its oldest
  static constexpr int kVectors = kBlocks + (kSpan + kOffset + 7) / 8;
  __m512d samples[kVectors];

  // The 8 samples from the block's oldest + 8 b + kShift.
  template <int kShift>
  [[gnu::always_inline]] __m512d At(int b) const {
    constexpr int kFromFirst = kShift + kOffset;
    const int q = b + kFromFirst / 8;
    if constexpr (kFromFirst % 8 == 0) {
      return samples[q];
    } else {
      const __m512i low = _mm512_castpd_si512(samples[q]);
      return _mm512_castsi512_pd(
          _mm512_mask_alignr_epi64(low, 0xff, _mm512_castpd_si512(samples[q + 1]), low, kFromFirst % 8));
    }
  }
  // The folded sums of the block's outputs, taps in the order every build sums them.
  [[gnu::always_inline]] void Folded(const double* taps, __m512d (&acc)[kBlocks]) const {
    for (int b = 0; b < kBlocks; ++b) acc[b] = _mm512_setzero_pd();
    [&]<int... kTap>(std::integer_sequence<int, kTap...>) {
      (
          [&] {
            const __m512d tap = _mm512_set1_pd(taps[kTap]);
            for (int b = 0; b < kBlocks; ++b)
              acc[b] = _mm512_fmadd_pd(tap, _mm512_add_pd(At<kSpan - kTap>(b), At<kTap>(b)), acc[b]);
          }(),
          ...);
    }
    (std::make_integer_sequence<int, kTaps>());
  }
};

// The later stages have at most eight taps, a single step per stride, so no loaded vector serves
// two taps; unaligned wide loads (most of which straddle two cache lines) would bound them. Each
// block loads its samples as aligned vectors once, from kOffset samples before the oldest sample
// of its first output, and shifts every tap's window out of two neighbours in registers.
template <int kTaps, int kBlocks, int kOffset>
struct AlignedBlocks : Windows<kTaps, kBlocks, kOffset> {
  using Base = Windows<kTaps, kBlocks, kOffset>;
  // oldest: the oldest sample of the block's first output, kOffset samples into a cache line.
  [[gnu::always_inline]] explicit AlignedBlocks(const double* oldest) {
    for (int q = 0; q < Base::kVectors; ++q) Base::samples[q] = _mm512_load_pd(oldest - kOffset + 8 * q);
  }
  // Whether a block at j reads only the n + kSpan samples the stream holds.
  static bool Fits(int j, int n) { return j + 8 * kBlocks <= n && j - kOffset + 8 * Base::kVectors <= n + Base::kSpan; }
};

constexpr int kAlignedBlocks = 4;

// How far into its cache line a sample lies, in samples.
int LineOffset(const double* p) {
  return static_cast<int>(reinterpret_cast<uintptr_t>(p) % kCacheLine / sizeof(double));
}

// The first output of the aligned blocks: storeStart, the first output whose stores start a cache
// line (negative where none does), if the loads of its line may reach back that far (before: the
// samples before the stream that may be read); else the first output whose samples start a line.
int BlocksStart(const double* stream, int before, int storeStart, int n) {
  if (storeStart >= 0 && storeStart <= n && LineOffset(stream + storeStart) <= before + storeStart) return storeStart;
  return std::min(n, (kSamplesPerLine - LineOffset(stream)) % kSamplesPerLine);
}

// Runs Body<kTaps, offset>::Go, the offset (0 .. 7) given at run time.
template <int kTaps, template <int, int> typename Body, typename... Args>
[[gnu::always_inline]] inline int WithOffset(int offset, Args... args) {
  switch (offset) {
    case 1: return Body<kTaps, 1>::Go(args...);
    case 2: return Body<kTaps, 2>::Go(args...);
    case 3: return Body<kTaps, 3>::Go(args...);
    case 4: return Body<kTaps, 4>::Go(args...);
    case 5: return Body<kTaps, 5>::Go(args...);
    case 6: return Body<kTaps, 6>::Go(args...);
    case 7: return Body<kTaps, 7>::Go(args...);
    default: return Body<kTaps, 0>::Go(args...);
  }
}

// Each runs the aligned blocks from output j on while they fit and returns where they stopped.
template <int kTaps, int kOffset>
struct UpBlocks {
  static int Go(const double* taps, const double* stream, int j, int n, double* out) {
    using Blocks = AlignedBlocks<kTaps, kAlignedBlocks, kOffset>;
    for (; Blocks::Fits(j, n); j += 8 * kAlignedBlocks) {
      const Blocks blocks(stream + j);
      __m512d acc[kAlignedBlocks];
      blocks.Folded(taps, acc);
      for (int b = 0; b < kAlignedBlocks; ++b)
        Avx512Ops::StoreInterleaved(out + 2 * (j + 8 * b), acc[b], blocks.template At<kTaps>(b));
    }
    return j;
  }
};

template <int kTaps, int kOffset>
struct DownBlocks {
  static int Go(const double* taps, const double* stream, const double* centre, int j, int n, double* out) {
    using Blocks = AlignedBlocks<kTaps, kAlignedBlocks, kOffset>;
    const __m512d half = _mm512_set1_pd(0.5);
    for (; Blocks::Fits(j, n); j += 8 * kAlignedBlocks) {
      const Blocks blocks(stream + j);
      __m512d acc[kAlignedBlocks];
      blocks.Folded(taps, acc);
      for (int b = 0; b < kAlignedBlocks; ++b)
        _mm512_storeu_pd(out + j + 8 * b,
                         _mm512_mul_pd(half, _mm512_add_pd(acc[b], _mm512_loadu_pd(centre + j + 8 * b))));
    }
    return j;
  }
};

template <int kTaps, int kOffset>
struct DownSplitBlocks {
  static int Go(const double* taps, const double* stream, const double* centre, int j, int n, int phase, double* first,
                double* second) {
    using Blocks = AlignedBlocks<kTaps, kAlignedBlocks, kOffset>;
    const __m512d half = _mm512_set1_pd(0.5);
    for (; Blocks::Fits(j, n); j += 8 * kAlignedBlocks) {
      const Blocks blocks(stream + j);
      __m512d acc[kAlignedBlocks];
      blocks.Folded(taps, acc);
      for (int b = 0; b < kAlignedBlocks; b += 2) {
        const int k = j + 8 * b;
        Avx512Ops::SplitStore(_mm512_mul_pd(half, _mm512_add_pd(acc[b], _mm512_loadu_pd(centre + k))),
                              _mm512_mul_pd(half, _mm512_add_pd(acc[b + 1], _mm512_loadu_pd(centre + k + 8))), phase,
                              first + k / 2, second + k / 2);
      }
    }
    return j;
  }
};

// The blocks start where their stores start a cache line (two outputs per output here).
template <int kTaps>
void UpAlignedAvx512(const double* taps, const double* stream, int before, int n, double* out) {
  const int outOffset = LineOffset(out);
  int j = BlocksStart(stream, before, outOffset % 2 == 0 ? (kSamplesPerLine - outOffset) % kSamplesPerLine / 2 : -1, n);
  UpWith<Avx512Ops, 1>(taps, kTaps, stream, j, out);
  j = WithOffset<kTaps, UpBlocks>(LineOffset(stream + j), taps, stream, j, n, out);
  UpWith<Avx512Ops, 8>(taps, kTaps, stream + j, n - j, out + 2 * j);
}

template <int kTaps>
void DownAlignedAvx512(const double* taps, const double* stream, int before, const double* centre, int n, double* out) {
  int j = BlocksStart(stream, before, (kSamplesPerLine - LineOffset(out)) % kSamplesPerLine, n);
  DownWith<Avx512Ops, 1>(taps, kTaps, stream, centre, j, out);
  j = WithOffset<kTaps, DownBlocks>(LineOffset(stream + j), taps, stream, centre, j, n, out);
  DownWith<Avx512Ops, 8>(taps, kTaps, stream + j, centre + j, n - j, out + j);
}

// The stores of pairs of outputs start a line of first (second lies alike in the stages' streams).
// The blocks must start on whole pairs: where they cannot, every output goes the unaligned way.
template <int kTaps>
void DownSplitAlignedAvx512(const double* taps, const double* stream, int before, const double* centre, int n,
                            int phase, double* first, double* second) {
  int j = BlocksStart(stream, before, 2 * ((kSamplesPerLine - LineOffset(first)) % kSamplesPerLine), n);
  if (j % 2 != 0) return DownSplitWith<Avx512Ops, 8>(taps, kTaps, stream, centre, n, phase, first, second);
  DownSplitWith<Avx512Ops, 8>(taps, kTaps, stream, centre, j, phase, first, second);
  j = WithOffset<kTaps, DownSplitBlocks>(LineOffset(stream + j), taps, stream, centre, j, n, phase, first, second);
  DownSplitWith<Avx512Ops, 8>(taps, kTaps, stream + j, centre + j, n - j, phase, first + j / 2, second + j / 2);
}

// Down-sampling straight from interleaved pairs (see HalfBandDownPairsSplit): each block loads the
// pairs it reads as vectors once, separates the filtered samples from the others in registers and
// shifts every window out of them, so the pairs are never stored apart first. The loads start
// kOffset pairs early where that makes them whole cache lines.
template <int kTaps, int kBlocks, int kOffset, int kPhase>
struct PairBlocks {
  using Samples = Windows<kTaps, kBlocks, kOffset>;
  Samples filtered;
  Samples others;

  // base: kOffset pairs before the oldest pair of the block's first output.
  [[gnu::always_inline]] explicit PairBlocks(const double* base) {
    const __m512i evenOrder = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i oddOrder = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    for (int q = 0; q < Samples::kVectors; ++q) {
      const __m512d low = _mm512_loadu_pd(base + 16 * q);
      const __m512d high = _mm512_loadu_pd(base + 16 * q + 8);
      filtered.samples[q] = _mm512_permutex2var_pd(low, kPhase == 0 ? evenOrder : oddOrder, high);
      others.samples[q] = _mm512_permutex2var_pd(low, kPhase == 0 ? oddOrder : evenOrder, high);
    }
  }
  [[gnu::always_inline]] void Outputs(const double* taps, __m512d (&out)[kBlocks]) const {
    const __m512d half = _mm512_set1_pd(0.5);
    filtered.Folded(taps, out);
    for (int b = 0; b < kBlocks; ++b)
      out[b] = _mm512_mul_pd(half, _mm512_add_pd(out[b], others.template At<kTaps - 1 + kPhase>(b)));
  }
  // Whether a block at j reads only the n + 2T - 1 pairs given.
  static bool Fits(int j, int n) {
    return j + 8 * kBlocks <= n && j - kOffset + 8 * Samples::kVectors <= n + Samples::kSpan;
  }
};

// The portable sum of one output of HalfBandDownPairsSplit, fused as a vector lane forms it.
[[gnu::always_inline]] inline double FusedDownFromPairs(const double* taps, int halfLength, const double* pairs,
                                                        int phase, int j) {
  const double* oldest = pairs + 2 * j + phase;
  const int span = 2 * halfLength - 1;
  double sum = 0.0;
  for (int first = 0; first < kStride && first < halfLength; ++first)
    for (int i = first; i < halfLength; i += kStride)
      sum = __builtin_fma(taps[i], oldest[2 * (span - i)] + oldest[2 * i], sum);
  return 0.5 * (sum + pairs[2 * (j + halfLength - 1 + phase) + 1 - phase]);
}

template <int kTaps, int kPhase, int kOffset>
void DownPairsSplitAvx512(const double* taps, const double* pairs, int n, int nextPhase, double* first,
                          double* second) {
  int j = 0;
  using Four = PairBlocks<kTaps, 4, kOffset, kPhase>;
  for (; Four::Fits(j, n); j += 32) {
    const Four blocks(pairs + 2 * (j - kOffset));
    __m512d out[4];
    blocks.Outputs(taps, out);
    Avx512Ops::SplitStore(out[0], out[1], nextPhase, first + j / 2, second + j / 2);
    Avx512Ops::SplitStore(out[2], out[3], nextPhase, first + j / 2 + 8, second + j / 2 + 8);
  }
  using Two = PairBlocks<kTaps, 2, kOffset, kPhase>;
  for (; Two::Fits(j, n); j += 16) {
    const Two blocks(pairs + 2 * (j - kOffset));
    __m512d out[2];
    blocks.Outputs(taps, out);
    Avx512Ops::SplitStore(out[0], out[1], nextPhase, first + j / 2, second + j / 2);
  }
  constexpr int kRest = 32;
  double rest[kRest];
  while (j < n) {
    const int count = std::min(n - j, kRest);
    for (int k = 0; k < count; ++k) rest[k] = FusedDownFromPairs(taps, kTaps, pairs, kPhase, j + k);
    SplitPortable(rest, count / 2, nextPhase, first + j / 2, second + j / 2);
    j += count;
  }
}

template <int kTaps, int kPhase>
void DownPairsSplitAvx512(const double* taps, const double* pairs, int n, int offset, int nextPhase, double* first,
                          double* second) {
  switch (offset) {
    case 1: return DownPairsSplitAvx512<kTaps, kPhase, 1>(taps, pairs, n, nextPhase, first, second);
    case 2: return DownPairsSplitAvx512<kTaps, kPhase, 2>(taps, pairs, n, nextPhase, first, second);
    case 3: return DownPairsSplitAvx512<kTaps, kPhase, 3>(taps, pairs, n, nextPhase, first, second);
    default: return DownPairsSplitAvx512<kTaps, kPhase, 0>(taps, pairs, n, nextPhase, first, second);
  }
}

template <int kTaps>
struct UpAligned {
  static void Go(const double* taps, const double* stream, int before, int n, double* out) {
    UpAlignedAvx512<kTaps>(taps, stream, before, n, out);
  }
};
template <int kTaps>
struct DownAligned {
  static void Go(const double* taps, const double* stream, int before, const double* centre, int n, double* out) {
    DownAlignedAvx512<kTaps>(taps, stream, before, centre, n, out);
  }
};
template <int kTaps>
struct DownSplitAligned {
  static void Go(const double* taps, const double* stream, int before, const double* centre, int n, int phase,
                 double* first, double* second) {
    DownSplitAlignedAvx512<kTaps>(taps, stream, before, centre, n, phase, first, second);
  }
};

template <int kTaps>
struct DownPairsSplit {
  static void Go(const double* taps, const double* pairs, int n, int offset, int phase, int nextPhase, double* first,
                 double* second) {
    if (phase == 0) DownPairsSplitAvx512<kTaps, 0>(taps, pairs, n, offset, nextPhase, first, second);
    else DownPairsSplitAvx512<kTaps, 1>(taps, pairs, n, offset, nextPhase, first, second);
  }
};

void UpAvx512(const double* taps, int halfLength, const double* stream, int before, int n, double* out) {
  if (!WithFewTaps<UpAligned>(halfLength, taps, stream, before, n, out))
    UpWith<Avx512Ops, 8>(taps, halfLength, stream, n, out);
}

void DownAvx512(const double* taps, int halfLength, const double* stream, int before, const double* centre, int n,
                double* out) {
  if (!WithFewTaps<DownAligned>(halfLength, taps, stream, before, centre, n, out))
    DownWith<Avx512Ops, 8>(taps, halfLength, stream, centre, n, out);
}

void DownSplitAvx512(const double* taps, int halfLength, const double* stream, int before, const double* centre, int n,
                     int phase, double* first, double* second) {
  if (!WithFewTaps<DownSplitAligned>(halfLength, taps, stream, before, centre, n, phase, first, second))
    DownSplitWith<Avx512Ops, 8>(taps, halfLength, stream, centre, n, phase, first, second);
}

void DownPairsSplitAvx512(const double* taps, int halfLength, const double* pairs, int pairsBefore, int n, int phase,
                          int nextPhase, double* first, double* second) {
  // Loads start up to three pairs early where that lands them on whole cache lines.
  const auto address = reinterpret_cast<uintptr_t>(pairs);
  int offset = address % 16 == 0 ? static_cast<int>(address % 64 / 16) : 0;
  if (offset > pairsBefore) offset = 0;
  WithFewTaps<DownPairsSplit>(halfLength, taps, pairs, n, offset, phase, nextPhase, first, second);
}

} // namespace avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

} // namespace

// A plain processor check rather than an ifunc resolver, which runs before the sanitizer runtimes
// are ready and crashes programs built with them.
bool KernelPathAvailable(KernelPath path) {
  __builtin_cpu_init();
  switch (path) {
    case KernelPath::kAvx512: return __builtin_cpu_supports("avx512f");
    case KernelPath::kAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelPath::kPortable: return true;
  }
  return false;
}

// A build configured with FERROLITH_VECTOR_PATH_LIMIT, to measure a narrower path on a processor
// that has a wider one, picks no wider path than that.
#ifdef FERROLITH_VECTOR_PATH_LIMIT
constexpr auto kWidestPath = static_cast<KernelPath>(FERROLITH_VECTOR_PATH_LIMIT);
#else
constexpr auto kWidestPath = KernelPath::kAvx512;
#endif

KernelPath BestKernelPath() {
  static const KernelPath best = [] {
    if (kWidestPath >= KernelPath::kAvx512 && KernelPathAvailable(KernelPath::kAvx512)) return KernelPath::kAvx512;
    if (kWidestPath >= KernelPath::kAvx2 && KernelPathAvailable(KernelPath::kAvx2)) return KernelPath::kAvx2;
    return KernelPath::kPortable;
  }();
  return best;
}

void HalfBandUp(KernelPath path, const double* taps, int halfLength, const double* stream, int before, int n,
                double* out) {
  switch (path) {
    case KernelPath::kAvx512: return avx512::UpAvx512(taps, halfLength, stream, before, n, out);
    case KernelPath::kAvx2:
      if (!WithFewTaps<avx2::UpFewTaps>(halfLength, taps, stream, n, out) &&
          !WithManyTaps<avx2::UpManyTaps>(halfLength, taps, stream, n, out))
        avx2::UpAvx2(taps, halfLength, stream, n, out);
      return;
    case KernelPath::kPortable: return UpPortable(taps, halfLength, stream, n, out);
  }
}

void HalfBandDown(KernelPath path, const double* taps, int halfLength, const double* stream, int before,
                  const double* centre, int n, double* out) {
  switch (path) {
    case KernelPath::kAvx512: return avx512::DownAvx512(taps, halfLength, stream, before, centre, n, out);
    case KernelPath::kAvx2:
      if (!WithFewTaps<avx2::DownFewTaps>(halfLength, taps, stream, centre, n, out) &&
          !WithManyTaps<avx2::DownManyTaps>(halfLength, taps, stream, centre, n, out))
        avx2::DownAvx2(taps, halfLength, stream, centre, n, out);
      return;
    case KernelPath::kPortable: return DownPortable(taps, halfLength, stream, centre, n, out);
  }
}

void HalfBandDownSplit(KernelPath path, const double* taps, int halfLength, const double* stream, int before,
                       const double* centre, int n, int phase, double* first, double* second) {
  switch (path) {
    case KernelPath::kAvx512:
      return avx512::DownSplitAvx512(taps, halfLength, stream, before, centre, n, phase, first, second);
    case KernelPath::kAvx2:
      if (!WithFewTaps<avx2::DownSplitFewTaps>(halfLength, taps, stream, centre, n, phase, first, second))
        avx2::DownSplitAvx2(taps, halfLength, stream, centre, n, phase, first, second);
      return;
    case KernelPath::kPortable: return DownSplitPortable(taps, halfLength, stream, centre, n, phase, first, second);
  }
}

bool DownPairsAvailable(KernelPath path, int halfLength) {
  return path == KernelPath::kAvx512 && halfLength >= 2 && halfLength <= 8;
}

void HalfBandDownPairsSplit(KernelPath path, const double* taps, int halfLength, const double* pairs, int pairsBefore,
                            int n, int phase, int nextPhase, double* first, double* second) {
  if (DownPairsAvailable(path, halfLength))
    avx512::DownPairsSplitAvx512(taps, halfLength, pairs, pairsBefore, n, phase, nextPhase, first, second);
}

void SplitPairs(KernelPath path, const double* input, int n, int phase, double* first, double* second) {
  switch (path) {
    case KernelPath::kAvx512: return avx512::SplitAvx512(input, n, phase, first, second);
    case KernelPath::kAvx2: return avx2::SplitAvx2(input, n, phase, first, second);
    case KernelPath::kPortable: return SplitPortable(input, n, phase, first, second);
  }
}

} // namespace resampler
