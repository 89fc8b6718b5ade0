// SplitStereoRun. Each section's output feeds back into it one sample later, so a single
// cascade waits on that loop; working several cascades side by side in one loop, with their
// states held in registers for a whole run, fills the waits. Every lane takes exactly the steps
// of ProcessBiquad (no fused multiply-add), so the results do not change.

// The 4- and 8-wide vectors are used only inside the functions built for AVX2 and AVX-512, where
// everything is inlined: no such vector crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cstring>
#include <new>

#include <immintrin.h>

#include "CrossoverBank.h"
#include "CrossoverDesign.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using Octet = double __attribute__((vector_size(64)));

constexpr int32_t kRun = 128;

// The room's bytes as the rows of one path's split, holding nothing from an earlier call.
template <typename Rows>
[[gnu::always_inline]] inline Rows& RowsIn(CrossoverRunRoom& room) {
  static_assert(sizeof(Rows) <= CrossoverRunRoom::kBytes && alignof(Rows) <= alignof(CrossoverRunRoom));
  return *new (room.bytes.data()) Rows;
}

// kLanes cascades of kSections sections, one per vector lane, stepped sample by sample; the
// states are read from the sections on construction and written back by Save.
template <typename V, int kLanes, int kSections>
class LaneCascades {
public:
  [[gnu::always_inline]] explicit LaneCascades(const std::array<BiquadCascade*, kLanes>& cascades)
      : mCascades(cascades) {
    for (int s = 0; s < kSections; ++s) {
      mB0[s] = Gather(s, &Biquad::b0);
      mB1[s] = Gather(s, &Biquad::b1);
      mB2[s] = Gather(s, &Biquad::b2);
      mA1[s] = Gather(s, &Biquad::a1);
      mA2[s] = Gather(s, &Biquad::a2);
      mX1[s] = Gather(s, &Biquad::x1);
      mX2[s] = Gather(s, &Biquad::x2);
      mY1[s] = Gather(s, &Biquad::y1);
      mY2[s] = Gather(s, &Biquad::y2);
    }
  }

  [[gnu::always_inline]] void Save() {
    for (int s = 0; s < kSections; ++s) {
      Scatter(s, &Biquad::x1, mX1[s]);
      Scatter(s, &Biquad::x2, mX2[s]);
      Scatter(s, &Biquad::y1, mY1[s]);
      Scatter(s, &Biquad::y2, mY2[s]);
    }
  }

  // ProcessBiquadCascade, lane by lane.
  [[gnu::always_inline]] V Step(V x) {
    for (int s = 0; s < kSections; ++s) {
      const V in = x + Biquad::kAntiDenormal;
      const V y =
          mB0[s] * in + mB1[s] * mX1[s] + mB2[s] * mX2[s] - mA1[s] * mY1[s] - mA2[s] * mY2[s] + Biquad::kAntiDenormal;
      mX2[s] = mX1[s];
      mX1[s] = in;
      mY2[s] = mY1[s];
      mY1[s] = y;
      x = y;
    }
    return x;
  }

  // Step for vectors wider than the caller's instruction set allows past a call: Clang takes
  // passing them by value between functions built for different sets for an ABI mismatch.
  [[gnu::always_inline]] void StepInPlace(V& x) { x = Step(x); }

  // Two samples, a then b: the same steps as Step twice, with the states of the first sample
  // written where the second finds them, so that none has to move between registers.
  [[gnu::always_inline]] void StepTwo(V& a, V& b) {
    for (int s = 0; s < kSections; ++s) {
      const V inA = a + Biquad::kAntiDenormal;
      const V yA =
          mB0[s] * inA + mB1[s] * mX1[s] + mB2[s] * mX2[s] - mA1[s] * mY1[s] - mA2[s] * mY2[s] + Biquad::kAntiDenormal;
      const V inB = b + Biquad::kAntiDenormal;
      const V yB =
          mB0[s] * inB + mB1[s] * inA + mB2[s] * mX1[s] - mA1[s] * yA - mA2[s] * mY1[s] + Biquad::kAntiDenormal;
      mX2[s] = inA;
      mX1[s] = inB;
      mY2[s] = yA;
      mY1[s] = yB;
      a = yA;
      b = yB;
    }
  }

  // Section s's coefficients b0, b1, b2, a1 and a2 and its last two outputs into table[kTable s] to
  // table[kTable s + 6], and the outputs back.
  static constexpr int kTable = 7;
  static constexpr int kSectionCount = kSections;
  [[gnu::always_inline]] void TableInto(V* table) const {
    for (int s = 0; s < kSections; ++s) {
      V* c = table + kTable * s;
      c[0] = mB0[s];
      c[1] = mB1[s];
      c[2] = mB2[s];
      c[3] = mA1[s];
      c[4] = mA2[s];
      c[5] = mY1[s];
      c[6] = mY2[s];
    }
  }
  [[gnu::always_inline]] void OutputsFrom(const V* table) {
    for (int s = 0; s < kSections; ++s) {
      mY1[s] = table[kTable * s + 5];
      mY2[s] = table[kTable * s + 6];
    }
  }

  // A section alone on kCount samples, its inputs, coefficients and state kept in memory instead
  // of registers, where the registers are too few for them: in[2] to in[kCount + 1] the inputs,
  // their anti-denormal constant added, and in[1] and in[0] the two before; the outputs into y; c
  // the section's part of the table TableInto fills, its last two outputs updated. Each input and
  // coefficient is read once and serves every sample: the sums of the inputs' products first,
  // then the recurrence.
  template <int kCount>
  [[gnu::always_inline]] static void StepSection(V* c, const V* in, V* y) {
    V sums[kCount];
    const V b0 = c[0];
    for (int i = 0; i < kCount; ++i) sums[i] = b0 * in[i + 2];
    const V b1 = c[1];
    for (int i = 0; i < kCount; ++i) sums[i] += b1 * in[i + 1];
    const V b2 = c[2];
    for (int i = 0; i < kCount; ++i) sums[i] += b2 * in[i];
    const V a1 = c[3];
    const V a2 = c[4];
    V y1 = c[5];
    V y2 = c[6];
    for (int i = 0; i < kCount; ++i) {
      y[i] = sums[i] - a1 * y1 - a2 * y2 + Biquad::kAntiDenormal;
      y2 = y1;
      y1 = y[i];
    }
    c[5] = y1;
    c[6] = y2;
  }
  // The past inputs into rows -2 and -1, and back from the last two of n rows.
  [[gnu::always_inline]] void ToRows(V* const* inputs) {
    for (int s = 0; s < kSections; ++s) {
      inputs[s][-1] = mX1[s];
      inputs[s][-2] = mX2[s];
    }
  }
  [[gnu::always_inline]] void FromRows(V* const* inputs, int32_t n) {
    for (int s = 0; s < kSections; ++s) {
      mX1[s] = inputs[s][n - 1];
      mX2[s] = inputs[s][n - 2];
    }
  }

private:
  Biquad& Section(int lane, int section) {
    return mCascades[static_cast<std::size_t>(lane)]->sections[static_cast<std::size_t>(section)];
  }
  // One field of a section of every lane's cascade, as a vector, and back.
  [[gnu::always_inline]] V Gather(int section, double Biquad::*field) {
    std::array<double, kLanes> values;
    for (int l = 0; l < kLanes; ++l) values[static_cast<std::size_t>(l)] = Section(l, section).*field;
    V v{};
    std::memcpy(&v, values.data(), sizeof v);
    return v;
  }
  [[gnu::always_inline]] void Scatter(int section, double Biquad::*field, V v) {
    std::array<double, kLanes> values;
    std::memcpy(values.data(), &v, sizeof v);
    for (int l = 0; l < kLanes; ++l) Section(l, section).*field = values[static_cast<std::size_t>(l)];
  }

  std::array<BiquadCascade*, kLanes> mCascades;
  V mB0[kSections], mB1[kSections], mB2[kSections], mA1[kSections], mA2[kSections];
  V mX1[kSections], mX2[kSections], mY1[kSections], mY2[kSections];
};

// The low-pass and high-pass cascades of one crossover, both channels, fed the same stereo
// sample: in two pairs of lanes...
template <int kSections>
class TwinPairs {
public:
  [[gnu::always_inline]] TwinPairs(CrossoverBank& left, CrossoverBank& right, BiquadCascade CrossoverBank::*low,
                                   BiquadCascade CrossoverBank::*high)
      : mLow({&(left.*low), &(right.*low)}), mHigh({&(left.*high), &(right.*high)}) {}
  [[gnu::always_inline]] void Step(Pair x, Pair& low, Pair& high) {
    low = mLow.Step(x);
    high = mHigh.Step(x);
  }
  [[gnu::always_inline]] void Save() {
    mLow.Save();
    mHigh.Save();
  }

private:
  LaneCascades<Pair, 2, kSections> mLow;
  LaneCascades<Pair, 2, kSections> mHigh;
};

// ...or in the four lanes of one vector.
template <int kSections>
class TwinQuad {
public:
  [[gnu::always_inline]] TwinQuad(CrossoverBank& left, CrossoverBank& right, BiquadCascade CrossoverBank::*low,
                                  BiquadCascade CrossoverBank::*high)
      : mBoth({&(left.*low), &(right.*low), &(left.*high), &(right.*high)}) {}
  [[gnu::always_inline]] void Step(Pair x, Pair& low, Pair& high) {
    const Quad y = mBoth.Step(Quad{x[0], x[1], x[0], x[1]});
    low = Pair{y[0], y[1]};
    high = Pair{y[2], y[3]};
  }
  [[gnu::always_inline]] void Save() { mBoth.Save(); }

private:
  LaneCascades<Quad, 4, kSections> mBoth;
};

// The scratch rows of SplitRuns: crossover 1's low and upper parts.
struct PairRows {
  std::array<Pair, kRun> lowPart;
  std::array<Pair, kRun> upperPart;
};

// CrossoverBank::Split through runs. Crossover 1 splits into the low and upper parts; crossover 2
// on the upper part and the all-pass on the low part follow kLag samples behind it in the same
// loop. Each section's recurrence waits on its own last output only, so the lagging cascades take
// no input from a sample still being worked on and the processor overlaps all of them; one
// cascade after the other would each wait out its own recurrence.
template <template <int> class Twin, int kSections>
[[gnu::always_inline]] inline void SplitRuns(CrossoverBank& left, CrossoverBank& right, const double* inL,
                                             const double* inR, int32_t count, const std::array<double*, 6>& bands,
                                             CrossoverRunRoom& room) {
  constexpr int32_t kLag = 8;
  PairRows& rows = RowsIn<PairRows>(room);
  auto& lowPart = rows.lowPart;
  auto& upperPart = rows.upperPart;
  Twin<kSections> crossover1(left, right, &CrossoverBank::lp1, &CrossoverBank::hp1);
  Twin<kSections> crossover2(left, right, &CrossoverBank::lp2, &CrossoverBank::hp2);
  LaneCascades<Pair, 2, kSections / 2> allPass({&left.ap2, &right.ap2});
  for (int32_t start = 0; start < count; start += kRun) {
    const int32_t n = std::min(kRun, count - start);
    const double* xL = inL + start;
    const double* xR = inR + start;
    const std::array<double*, 6> out{bands[0] + start, bands[1] + start, bands[2] + start,
                                     bands[3] + start, bands[4] + start, bands[5] + start};
    const auto first = [&](int32_t i) {
      const auto k = static_cast<std::size_t>(i);
      crossover1.Step(Pair{xL[i], xR[i]}, lowPart[k], upperPart[k]);
    };
    const auto second = [&](int32_t i) {
      const auto k = static_cast<std::size_t>(i);
      const Pair low = allPass.Step(lowPart[k]);
      Pair mid;
      Pair high;
      crossover2.Step(upperPart[k], mid, high);
      out[0][i] = low[0];
      out[1][i] = low[1];
      out[2][i] = mid[0];
      out[3][i] = mid[1];
      out[4][i] = high[0];
      out[5][i] = high[1];
    };
    const int32_t lead = std::min(kLag, n);
    for (int32_t i = 0; i < lead; ++i) first(i);
      // Two samples a pass: the states trade places instead of moving between registers.
#pragma GCC unroll 2
    for (int32_t i = lead; i < n; ++i) {
      first(i);
      second(i - kLag);
    }
    for (int32_t i = n - lead; i < n; ++i) second(i);
  }
  crossover1.Save();
  crossover2.Save();
  allPass.Save();
}

[[gnu::always_inline, gnu::target("avx512f,avx512vl,avx512dq")]] inline __m512d Permute(__m512d a, __m512i index,
                                                                                        __m512d b) {
  return _mm512_permutex2var_pd(a, index, b);
}

// n stereo pairs {left, right}, one after the other, into a left and a right array; eight pairs
// at a time.
[[gnu::always_inline, gnu::target("avx512f,avx512vl,avx512dq")]] inline void
DeinterleavePairs(const double* pairs, int32_t n, double* left, double* right) {
  const __m512i evens = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
  const __m512i odds = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d a = _mm512_load_pd(pairs + 2 * i);
    const __m512d b = _mm512_load_pd(pairs + 2 * i + 8);
    _mm512_storeu_pd(left + i, Permute(a, evens, b));
    _mm512_storeu_pd(right + i, Permute(a, odds, b));
  }
  for (; i < n; ++i) {
    left[i] = pairs[2 * i];
    right[i] = pairs[2 * i + 1];
  }
}

// Lanes 4 to 7 of n eight-lane rows, one after the other, into four arrays; eight rows at a time
// through three rounds of two-vector permutes (pairs of rows, then quads, then all eight).
[[gnu::always_inline, gnu::target("avx512f,avx512vl,avx512dq")]] inline void
SplitUpperLanes(const double* rows, int32_t n, const std::array<double*, 4>& out) {
  const __m512i interleave = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
  const __m512i pairsLow = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i pairsHigh = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  const __m512i quadsLow = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i quadsHigh = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const double* r = rows + 8 * i;
    // Rows 2m and 2m + 1, lane by lane: lane 4 of each, then lane 5, 6 and 7.
    const __m512d rows01 = Permute(_mm512_load_pd(r), interleave, _mm512_load_pd(r + 8));
    const __m512d rows23 = Permute(_mm512_load_pd(r + 16), interleave, _mm512_load_pd(r + 24));
    const __m512d rows45 = Permute(_mm512_load_pd(r + 32), interleave, _mm512_load_pd(r + 40));
    const __m512d rows67 = Permute(_mm512_load_pd(r + 48), interleave, _mm512_load_pd(r + 56));
    // Rows 0 to 3 and 4 to 7: lanes 4 and 5, and lanes 6 and 7.
    const __m512d lanes45Low = Permute(rows01, pairsLow, rows23);
    const __m512d lanes45High = Permute(rows45, pairsLow, rows67);
    const __m512d lanes67Low = Permute(rows01, pairsHigh, rows23);
    const __m512d lanes67High = Permute(rows45, pairsHigh, rows67);
    _mm512_storeu_pd(out[0] + i, Permute(lanes45Low, quadsLow, lanes45High));
    _mm512_storeu_pd(out[1] + i, Permute(lanes45Low, quadsHigh, lanes45High));
    _mm512_storeu_pd(out[2] + i, Permute(lanes67Low, quadsLow, lanes67High));
    _mm512_storeu_pd(out[3] + i, Permute(lanes67Low, quadsHigh, lanes67High));
  }
  for (; i < n; ++i) {
    for (std::size_t k = 0; k < out.size(); ++k) out[k][i] = rows[8 * i + 4 + static_cast<int32_t>(k)];
  }
}

// {left, right, left, right, upper[0], upper[1], upper[0], upper[1]}: crossover 1 of both channels
// on the input sample, crossover 2 on the upper part.
[[gnu::always_inline, gnu::target("avx512f,avx512vl,avx512dq")]] inline Octet OctetInput(double left, double right,
                                                                                         const double* upper) {
  const __m512d x = _mm512_mask_blend_pd(0xaa, _mm512_set1_pd(left), _mm512_set1_pd(right));
  return reinterpret_cast<Octet>(_mm512_mask_broadcast_f64x2(x, 0xf0, _mm_loadu_pd(upper)));
}

// The scratch rows of SplitOctets. Row r of rows holds the output vector of sample start - kLag + r:
// the first kLag rows the samples before the block (only their upper parts, lanes 2 and 3, are
// read).
struct OctetRows {
  static constexpr int32_t kLag = 4;
  static constexpr int32_t kBlock = 64;
  alignas(64) std::array<double, 8 * (kLag + kBlock)> rows;
  alignas(64) std::array<double, 2 * kBlock> lows;
};

// The same with crossover 1 and, kLag samples behind it, crossover 2 in the eight lanes of one
// vector, both channels' low-pass and high-pass each; the all-pass takes crossover 1's low part at
// once. The first kLag samples of a call go through crossover 1 alone, the last kLag through
// crossover 2 alone. In between the recursive loop does nothing but the filters: each sample's
// input vector comes from broadcast loads, its output vector and all-pass pair go whole into
// scratch rows, and a pass after each block of rows splits them into the six bands with vector
// permutes. Crossover 2 reads its input, the upper part, back from the row kLag samples earlier.
template <int kSections>
[[gnu::always_inline, gnu::target("avx512f,avx512vl,avx512dq")]] inline void
SplitOctets(CrossoverBank& left, CrossoverBank& right, const double* inL, const double* inR, int32_t count,
            const std::array<double*, 6>& bands, CrossoverRunRoom& room) {
  constexpr int32_t kLag = OctetRows::kLag;
  constexpr int32_t kMask = kLag - 1;
  static_assert((kLag & kMask) == 0);
  static_assert(kLag >= 2, "the second sample of a pass reads the row of one before the first");
  constexpr int32_t kBlock = OctetRows::kBlock;
  std::array<Pair, kLag> upperPart;
  LaneCascades<Pair, 2, kSections / 2> allPass({&left.ap2, &right.ap2});
  const int32_t lead = std::min(kLag, count);
  {
    TwinQuad<kSections> crossover1(left, right, &CrossoverBank::lp1, &CrossoverBank::hp1);
    for (int32_t i = 0; i < lead; ++i) {
      Pair lowPart;
      crossover1.Step(Pair{inL[i], inR[i]}, lowPart, upperPart[static_cast<std::size_t>(i & kMask)]);
      const Pair y = allPass.Step(lowPart);
      bands[0][i] = y[0];
      bands[1][i] = y[1];
    }
    crossover1.Save();
  }
  if (count > lead) {
    OctetRows& scratch = RowsIn<OctetRows>(room);
    auto& rows = scratch.rows;
    auto& lows = scratch.lows;
    for (int32_t r = 0; r < kLag; ++r)
      std::memcpy(&rows[static_cast<std::size_t>(8 * r + 2)], &upperPart[static_cast<std::size_t>(r)], sizeof(Pair));
    LaneCascades<Octet, 8, kSections> both(
        {&left.lp1, &right.lp1, &left.hp1, &right.hp1, &left.lp2, &right.lp2, &left.hp2, &right.hp2});
    for (int32_t start = lead; start < count; start += kBlock) {
      const int32_t n = std::min(kBlock, count - start);
      // Two samples a pass, then one if n is odd.
      double* row = rows.data();
      double* low = lows.data();
      int32_t r = 0;
      for (; r + 2 <= n; r += 2) {
        Octet a = OctetInput(inL[start + r], inR[start + r], row + 8 * r + 2);
        Octet b = OctetInput(inL[start + r + 1], inR[start + r + 1], row + 8 * r + 10);
        both.StepTwo(a, b);
        std::memcpy(row + 8 * (r + kLag), &a, sizeof a);
        std::memcpy(row + 8 * (r + kLag + 1), &b, sizeof b);
        Pair lowA{a[0], a[1]};
        Pair lowB{b[0], b[1]};
        allPass.StepTwo(lowA, lowB);
        std::memcpy(low + 2 * r, &lowA, sizeof lowA);
        std::memcpy(low + 2 * r + 2, &lowB, sizeof lowB);
      }
      if (r < n) {
        Octet y = OctetInput(inL[start + r], inR[start + r], row + 8 * r + 2);
        both.StepInPlace(y);
        std::memcpy(row + 8 * (r + kLag), &y, sizeof y);
        const Pair lowY = allPass.Step(Pair{y[0], y[1]});
        std::memcpy(low + 2 * r, &lowY, sizeof lowY);
      }
      DeinterleavePairs(lows.data(), n, bands[0] + start, bands[1] + start);
      const int32_t j = start - kLag;
      SplitUpperLanes(rows.data() + 8 * kLag, n, {bands[2] + j, bands[3] + j, bands[4] + j, bands[5] + j});
      // The last kLag rows become the first of the next block.
      std::copy_n(rows.begin() + 8 * n, 8 * kLag, rows.begin());
    }
    both.Save();
    for (int32_t r = 0; r < kLag; ++r) {
      std::memcpy(&upperPart[static_cast<std::size_t>((count - kLag + r) & kMask)],
                  &rows[static_cast<std::size_t>(8 * r + 2)], sizeof(Pair));
    }
  }
  TwinQuad<kSections> crossover2(left, right, &CrossoverBank::lp2, &CrossoverBank::hp2);
  for (int32_t j = count - lead; j < count; ++j) {
    Pair mid;
    Pair high;
    crossover2.Step(upperPart[static_cast<std::size_t>(j & kMask)], mid, high);
    bands[2][j] = mid[0];
    bands[3][j] = mid[1];
    bands[4][j] = high[0];
    bands[5][j] = high[1];
  }
  crossover2.Save();
  allPass.Save();
}

// The 4x4 block of rows 0 to 3 (four doubles each, one after the other) turned: lane k of the
// four rows into out[k].
[[gnu::always_inline, gnu::target("avx2")]] inline void TransposeQuads(const double* rows, double* const* out) {
  const __m256d r0 = _mm256_loadu_pd(rows);
  const __m256d r1 = _mm256_loadu_pd(rows + 4);
  const __m256d r2 = _mm256_loadu_pd(rows + 8);
  const __m256d r3 = _mm256_loadu_pd(rows + 12);
  // Lanes 0 and 2 of rows 0 and 1, then of rows 2 and 3; the same with lanes 1 and 3.
  const __m256d even01 = _mm256_unpacklo_pd(r0, r1);
  const __m256d odd01 = _mm256_unpackhi_pd(r0, r1);
  const __m256d even23 = _mm256_unpacklo_pd(r2, r3);
  const __m256d odd23 = _mm256_unpackhi_pd(r2, r3);
  _mm256_storeu_pd(out[0], _mm256_permute2f128_pd(even01, even23, 0x20));
  _mm256_storeu_pd(out[1], _mm256_permute2f128_pd(odd01, odd23, 0x20));
  _mm256_storeu_pd(out[2], _mm256_permute2f128_pd(even01, even23, 0x31));
  _mm256_storeu_pd(out[3], _mm256_permute2f128_pd(odd01, odd23, 0x31));
}

// n four-lane rows, one after the other, into four arrays, lane k into out[k].
[[gnu::always_inline, gnu::target("avx2")]] inline void SplitUpperQuads(const double* rows, int32_t n,
                                                                        const std::array<double*, 4>& out) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    double* const at[4] = {out[0] + i, out[1] + i, out[2] + i, out[3] + i};
    TransposeQuads(rows + 4 * i, at);
  }
  for (; i < n; ++i) {
    for (std::size_t k = 0; k < out.size(); ++k) out[k][i] = rows[4 * i + static_cast<int32_t>(k)];
  }
}

// n stereo pairs into a left and a right array, four pairs at a time.
[[gnu::always_inline, gnu::target("avx2")]] inline void DeinterleavePairQuads(const double* pairs, int32_t n,
                                                                              double* left, double* right) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d a = _mm256_loadu_pd(pairs + 2 * i);
    const __m256d b = _mm256_loadu_pd(pairs + 2 * i + 4);
    // {l0, l2, l1, l3} and {r0, r2, r1, r3}, then lanes 1 and 2 swapped.
    _mm256_storeu_pd(left + i, _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xd8));
    _mm256_storeu_pd(right + i, _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xd8));
  }
  for (; i < n; ++i) {
    left[i] = pairs[2 * i];
    right[i] = pairs[2 * i + 1];
  }
}

// n stereo pairs {left + kAntiDenormal, right + kAntiDenormal} from a left and a right array,
// four at a time.
[[gnu::always_inline, gnu::target("avx2")]] inline void InterleaveInputs(const double* left, const double* right,
                                                                         int32_t n, Pair* pairs) {
  const __m256d anti = _mm256_set1_pd(Biquad::kAntiDenormal);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d l = _mm256_add_pd(_mm256_loadu_pd(left + i), anti);
    const __m256d r = _mm256_add_pd(_mm256_loadu_pd(right + i), anti);
    // {l0, r0, l2, r2} and {l1, r1, l3, r3}, then their low and high halves.
    const __m256d even = _mm256_unpacklo_pd(l, r);
    const __m256d odd = _mm256_unpackhi_pd(l, r);
    _mm256_storeu_pd(reinterpret_cast<double*>(pairs + i), _mm256_permute2f128_pd(even, odd, 0x20));
    _mm256_storeu_pd(reinterpret_cast<double*>(pairs + i + 2), _mm256_permute2f128_pd(even, odd, 0x31));
  }
  for (; i < n; ++i) pairs[i] = Pair{left[i] + Biquad::kAntiDenormal, right[i] + Biquad::kAntiDenormal};
}

// {p[0], p[1], p[0], p[1]}.
[[gnu::always_inline, gnu::target("avx2")]] inline Quad Twice(const double* p) {
  return reinterpret_cast<Quad>(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p)));
}

[[gnu::always_inline]] inline Pair LowerHalf(const Quad& q) { return Pair{q[0], q[1]}; }

// Section s of Cascades on samples i to i + kCount - 1 of n (those of them there are), table as
// Cascades::TableInto fills it: input(m) gives sample m's input (m from i - 2 on), out[m]
// receives its output, the anti-denormal constant added if addAnti (the next section's input).
template <int kCount, typename Cascades, typename V, typename Input>
[[gnu::always_inline, gnu::target("avx2")]] inline void StepStage(V* table, int s, const Input& input, V* out,
                                                                  bool addAnti, int32_t i, int32_t n, bool checked) {
  if (checked && (i < 0 || i >= n)) return;
  V* c = table + Cascades::kTable * s;
  V in[kCount + 2];
  V y[kCount];
  int32_t done = kCount;
  if (!checked || i + kCount <= n) {
    for (int32_t m = 0; m < kCount + 2; ++m) in[m] = input(i + m - 2);
    Cascades::template StepSection<kCount>(c, in, y);
  } else {
    done = n - i;
    for (int32_t m = 0; m < done; ++m) {
      for (int32_t back = 0; back < 3; ++back) in[back] = input(i + m + back - 2);
      Cascades::template StepSection<1>(c, in, y + m);
    }
  }
  for (int32_t m = 0; m < done; ++m) out[i + m] = addAnti ? y[m] + Biquad::kAntiDenormal : y[m];
}

// Sections s >= 1 of cascades on samples i onwards (as StepStage), each its inputs in rows[s] and
// its outputs into rows[s + 1], the last's into last.
template <int kCount, typename Cascades, typename V>
[[gnu::always_inline, gnu::target("avx2")]] inline void StepLaterStages(V* table, V* const* rows, V* last,
                                                                        bool lastTakesAnti, int32_t i, int32_t n,
                                                                        int32_t step, bool checked) {
  for (int s = 1; s < Cascades::kSectionCount; ++s) {
    const V* row = rows[s];
    const bool toLast = s + 1 == Cascades::kSectionCount;
    const auto input = [row](int32_t m) __attribute__((always_inline, target("avx2"))) { return row[m]; };
    StepStage<kCount, Cascades>(table, s, input, toLast ? last : rows[s + 1], toLast ? lastTakesAnti : true,
                                i - step * s, n, checked);
  }
}

// The scratch rows of SplitQuadRows. Row r + kPast of each holds sample r of the chunk: the input
// pairs, their anti-denormal constant added; crossover 1's outputs, the constant added (the
// all-pass's input in lanes 0 and 1, crossover 2's in lanes 2 and 3); the inputs of the later
// sections; crossover 2's outputs and the all-pass's. The first sections' rows hold their past
// inputs only, between calls. The tables hold each section's coefficients and last outputs.
template <int kSections>
struct QuadRows {
  static constexpr int32_t kChunk = 256;
  static constexpr int32_t kPast = 2;
  static constexpr int kAllPassSections = kSections / 2;
  static constexpr int kTable = LaneCascades<Quad, 4, kSections>::kTable;
  alignas(32) std::array<Pair, kPast + kChunk> inputRows;
  alignas(32) std::array<Quad, kPast + kChunk> partRows;
  alignas(32) std::array<std::array<Quad, kPast + kChunk>, kSections - 1> later1;
  alignas(32) std::array<std::array<Quad, kPast + kChunk>, kSections - 1> later2;
  alignas(32) std::array<std::array<Pair, kPast + kChunk>, kAllPassSections - 1> laterAllPass;
  alignas(32) std::array<Quad, kPast> past1;
  alignas(32) std::array<Quad, kPast> past2;
  alignas(32) std::array<Pair, kPast> pastAllPass;
  alignas(32) std::array<Quad, kChunk> upperBands;
  alignas(32) std::array<Pair, kChunk> lowBand;
  alignas(32) std::array<Quad, kTable * kSections> table1;
  alignas(32) std::array<Quad, kTable * kSections> table2;
  alignas(32) std::array<Pair, kTable * kAllPassSections> tableAllPass;
};

// CrossoverBank::Split for AVX2, whose sixteen vector registers cannot hold every cascade's
// state: crossover 1 of both channels in the four lanes of one vector, crossover 2 in another, the
// all-pass in a pair; each section's inputs are written to rows and read back, its coefficients
// and last two outputs read from a table once a pass. Each section works kStep samples behind the
// one before it, reading its inputs from the rows that one wrote a pass before, so that no section
// waits on another within a pass and the processor overlaps all the recurrences; the all-pass and
// crossover 2 take crossover 1's outputs the same way. The calls' samples go through in chunks of
// kChunk, each of which ends when its last sample has left the last section. The low-pass and
// high-pass of a crossover take the same input, so their first sections' past inputs are the same:
// each crossover's input is kept once, as a pair, and read into both halves of a vector.
template <int kSections>
[[gnu::always_inline, gnu::target("avx2")]] inline void
SplitQuadRows(CrossoverBank& left, CrossoverBank& right, const double* inL, const double* inR, int32_t count,
              const std::array<double*, 6>& bands, CrossoverRunRoom& room) {
  using Rows = QuadRows<kSections>;
  constexpr int32_t kChunk = Rows::kChunk;
  constexpr int32_t kPast = Rows::kPast;
  constexpr int kAllPassSections = Rows::kAllPassSections;
  // Samples between a section and the next, and between crossover 1's input and the all-pass's
  // and crossover 2's.
  constexpr int32_t kStep = 4;
  constexpr int32_t kSecond = kStep * kSections;
  constexpr int32_t kSpan = kSecond + kStep * (kSections - 1);
  Rows& scratch = RowsIn<Rows>(room);
  auto& inputRows = scratch.inputRows;
  auto& partRows = scratch.partRows;
  auto& later1 = scratch.later1;
  auto& later2 = scratch.later2;
  auto& laterAllPass = scratch.laterAllPass;
  auto& upperBands = scratch.upperBands;
  auto& lowBand = scratch.lowBand;
  Pair* const inputs = inputRows.data() + kPast;
  Quad* const parts = partRows.data() + kPast;
  std::array<Quad*, kSections> rows1{scratch.past1.data() + kPast};
  std::array<Quad*, kSections> rows2{scratch.past2.data() + kPast};
  std::array<Pair*, kAllPassSections> rowsAllPass{scratch.pastAllPass.data() + kPast};
  for (std::size_t s = 1; s < static_cast<std::size_t>(kSections); ++s) {
    rows1[s] = later1[s - 1].data() + kPast;
    rows2[s] = later2[s - 1].data() + kPast;
  }
  for (std::size_t s = 1; s < static_cast<std::size_t>(kAllPassSections); ++s)
    rowsAllPass[s] = laterAllPass[s - 1].data() + kPast;
  LaneCascades<Quad, 4, kSections> crossover1({&left.lp1, &right.lp1, &left.hp1, &right.hp1});
  LaneCascades<Quad, 4, kSections> crossover2({&left.lp2, &right.lp2, &left.hp2, &right.hp2});
  LaneCascades<Pair, 2, kAllPassSections> allPass({&left.ap2, &right.ap2});
  crossover1.ToRows(rows1.data());
  crossover2.ToRows(rows2.data());
  allPass.ToRows(rowsAllPass.data());
  for (int32_t m = -kPast; m < 0; ++m) {
    inputs[m] = LowerHalf(rows1[0][m]);
    const Pair upper = LowerHalf(rows2[0][m]);
    parts[m] = Quad{rowsAllPass[0][m][0], rowsAllPass[0][m][1], upper[0], upper[1]};
  }
  auto& table1 = scratch.table1;
  auto& table2 = scratch.table2;
  auto& tableAllPass = scratch.tableAllPass;
  crossover1.TableInto(table1.data());
  crossover2.TableInto(table2.data());
  allPass.TableInto(tableAllPass.data());
  const auto input = [inputs](int32_t m) __attribute__((always_inline, target("avx2"))) {
    return Twice(reinterpret_cast<const double*>(inputs + m));
  };
  const auto lowPart = [parts](int32_t m) __attribute__((always_inline, target("avx2"))) {
    return LowerHalf(parts[m]);
  };
  const auto upperPart = [parts](int32_t m) __attribute__((always_inline, target("avx2"))) {
    return Twice(reinterpret_cast<const double*>(parts + m) + 2);
  };
  for (int32_t start = 0; start < count; start += kChunk) {
    const int32_t n = std::min(kChunk, count - start);
    InterleaveInputs(inL + start, inR + start, n, inputs);
    // Every section's samples r - kStep * s; checked: those among the chunk's (at its start and
    // end, where some sections have none or fewer than kStep).
    const auto pass = [&](int32_t r, bool checked) __attribute__((always_inline, target("avx2"))) {
      // The coefficients and the sections' last outputs read afresh in every pass and written back:
      // held across the loop, the compiler would keep them among the values it moves out of
      // registers, reading each again for every sample and moving the outputs in and out.
      Quad* c1 = table1.data();
      Quad* c2 = table2.data();
      Pair* cAllPass = tableAllPass.data();
      asm("" : "+r"(c1), "+r"(c2), "+r"(cAllPass));
      using Cascades1 = decltype(crossover1);
      using Cascades2 = decltype(crossover2);
      using CascadesAllPass = decltype(allPass);
      StepStage<kStep, Cascades1>(c1, 0, input, rows1[1], true, r, n, checked);
      StepLaterStages<kStep, Cascades1>(c1, rows1.data(), parts, true, r, n, kStep, checked);
      const int32_t j = r - kSecond;
      constexpr bool kAllPassLater = kAllPassSections > 1;
      StepStage<kStep, CascadesAllPass>(cAllPass, 0, lowPart, kAllPassLater ? rowsAllPass[1] : lowBand.data(),
                                        kAllPassLater, j, n, checked);
      StepLaterStages<kStep, CascadesAllPass>(cAllPass, rowsAllPass.data(), lowBand.data(), false, j, n, kStep,
                                              checked);
      StepStage<kStep, Cascades2>(c2, 0, upperPart, rows2[1], true, j, n, checked);
      StepLaterStages<kStep, Cascades2>(c2, rows2.data(), upperBands.data(), false, j, n, kStep, checked);
    };
    int32_t r = 0;
    for (; r < kSpan; r += kStep) pass(r, true);
    for (; r + kStep <= n; r += kStep) pass(r, false);
    for (; r < n + kSpan; r += kStep) pass(r, true);
    DeinterleavePairQuads(reinterpret_cast<const double*>(lowBand.data()), n, bands[0] + start, bands[1] + start);
    SplitUpperQuads(reinterpret_cast<const double*>(upperBands.data()), n,
                    {bands[2] + start, bands[3] + start, bands[4] + start, bands[5] + start});
    // The last two rows' inputs are the next chunk's past ones.
    std::copy_n(inputRows.begin() + n, kPast, inputRows.begin());
    std::copy_n(partRows.begin() + n, kPast, partRows.begin());
    for (auto* history : {&later1, &later2}) {
      for (auto& section : *history) std::copy_n(section.begin() + n, kPast, section.begin());
    }
    for (auto& section : laterAllPass) std::copy_n(section.begin() + n, kPast, section.begin());
  }
  for (int32_t m = -kPast; m < 0; ++m) {
    rows1[0][m] = input(m);
    rowsAllPass[0][m] = lowPart(m);
    rows2[0][m] = upperPart(m);
  }
  crossover1.FromRows(rows1.data(), 0);
  crossover2.FromRows(rows2.data(), 0);
  allPass.FromRows(rowsAllPass.data(), 0);
  crossover1.OutputsFrom(table1.data());
  crossover2.OutputsFrom(table2.data());
  allPass.OutputsFrom(tableAllPass.data());
  crossover1.Save();
  crossover2.Save();
  allPass.Save();
}

using SplitFunction = void (*)(CrossoverBank&, CrossoverBank&, const double*, const double*, int32_t,
                               const std::array<double*, 6>&, CrossoverRunRoom&);

template <int kSections>
void SplitPortable(CrossoverBank& left, CrossoverBank& right, const double* inL, const double* inR, int32_t count,
                   const std::array<double*, 6>& bands, CrossoverRunRoom& room) {
  SplitRuns<TwinPairs, kSections>(left, right, inL, inR, count, bands, room);
}

// The wider paths are built without fused multiply-adds (the file is built without contraction):
// every product is rounded before its sum, as in ProcessBiquad.
template <int kSections>
__attribute__((target("avx2"))) void SplitAvx2(CrossoverBank& left, CrossoverBank& right, const double* inL,
                                               const double* inR, int32_t count, const std::array<double*, 6>& bands,
                                               CrossoverRunRoom& room) {
  SplitQuadRows<kSections>(left, right, inL, inR, count, bands, room);
}

template <int kSections>
__attribute__((target("avx512f,avx512vl,avx512dq"))) void
SplitAvx512(CrossoverBank& left, CrossoverBank& right, const double* inL, const double* inR, int32_t count,
            const std::array<double*, 6>& bands, CrossoverRunRoom& room) {
  SplitOctets<kSections>(left, right, inL, inR, count, bands, room);
}

// Index 0 for two sections per cascade, 1 for four.
using SplitFunctions = std::array<SplitFunction, 2>;

const SplitFunctions& FunctionsFor(VectorPath path) {
  static constexpr SplitFunctions kPortable = {SplitPortable<2>, SplitPortable<4>};
  static constexpr SplitFunctions kAvx2 = {SplitAvx2<2>, SplitAvx2<4>};
  static constexpr SplitFunctions kAvx512 = {SplitAvx512<2>, SplitAvx512<4>};
  switch (path) {
    case VectorPath::kAvx512: return kAvx512;
    case VectorPath::kAvx2: return kAvx2;
    case VectorPath::kPortable: break;
  }
  return kPortable;
}

// Sample by sample while either bank fades between designs (rarely, and briefly).
int32_t SplitWhileFading(CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL,
                         const double* inR, int32_t count, const std::array<double*, 6>& bands) {
  int32_t i = 0;
  for (; i < count && (left.Fading() || right.Fading()); ++i) {
    const CrossoverBands l = left.Split(slopeIndex, inL[i]);
    const CrossoverBands r = right.Split(slopeIndex, inR[i]);
    bands[0][i] = l.low;
    bands[1][i] = r.low;
    bands[2][i] = l.mid;
    bands[3][i] = r.mid;
    bands[4][i] = l.high;
    bands[5][i] = r.high;
  }
  return i;
}

void Split(const SplitFunctions& functions, CrossoverBank& left, CrossoverBank& right, int slopeIndex,
           const double* inL, const double* inR, int32_t count, const std::array<double*, 6>& bands,
           CrossoverRunRoom& room) {
  static_assert(BiquadCascade::SectionsRun(0) == 2 && BiquadCascade::SectionsRun(1) == 4);
  if (count <= 0) return;
  int32_t done = 0;
  if (left.Fading() || right.Fading()) {
    done = SplitWhileFading(left, right, slopeIndex, inL, inR, count, bands);
    if (done == count) return;
  }
  std::array<double*, 6> rest;
  for (std::size_t k = 0; k < rest.size(); ++k) rest[k] = bands[k] + done;
  const int32_t flag = slopeIndex > 0 ? 1 : 0;
  functions[static_cast<std::size_t>(flag)](left, right, inL + done, inR + done, count - done, rest, room);
  const int32_t last = count - 1;
  left.splitSlopeFlag = right.splitSlopeFlag = flag;
  left.bands = {bands[0][last], bands[2][last], bands[4][last]};
  right.bands = {bands[1][last], bands[3][last], bands[5][last]};
}

} // namespace

void SplitStereoRun(VectorPath path, CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL,
                    const double* inR, int32_t count, const std::array<double*, 6>& bands, CrossoverRunRoom& room) {
  Split(FunctionsFor(path), left, right, slopeIndex, inL, inR, count, bands, room);
}

void SplitStereoRun(CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL, const double* inR,
                    int32_t count, const std::array<double*, 6>& bands, CrossoverRunRoom& room) {
  SplitStereoRun(BestVectorPath(), left, right, slopeIndex, inL, inR, count, bands, room);
}

} // namespace ferrolith
