/*
 * Tests ComplexFFT, which transforms interleaved real and imaginary doubles in place and leaves
 * bin FFTBinOfPosition(p, n) at position p rather than bins in natural order. Inverse 1 runs the
 * other direction without scaling, so a round trip returns n times the input. SteppedFFT must
 * reproduce the whole transform exactly when its steps run in order. Sizes the transform does not
 * take must leave the buffer untouched, and a repeated InitFFTTables must change no result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "ComplexFFT.h"
#include "SteppedFFT.h"

using namespace ferrolith;

namespace {

class ComplexFFTTest : public ::testing::Test {
protected:
  // ComplexFFT reads tables that InitFFTTables fills, so every test sets them up first.
  void SetUp() override { InitFFTTables(); }
};

// Returns 2 * size doubles, one interleaved complex sample per pair; the seed makes each size's
// signal repeatable.
std::vector<double> RandomSignal(int32_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(2 * static_cast<size_t>(size));
  for (auto& x : v) x = dist(rng);
  return v;
}

// Samples 3+1i and 1-2i give 4-1i and 2+3i. The only size-two root is -1, which has no sign to
// flip, so both directions agree.
TEST_F(ComplexFFTTest, SizeTwoIsSumAndDifferenceBothWays) {
  for (int32_t inverse : {0, 1}) {
    double v[4] = {3.0, 1.0, 1.0, -2.0};
    ComplexFFT(v, 2, inverse);
    EXPECT_DOUBLE_EQ(v[0], 4.0);
    EXPECT_DOUBLE_EQ(v[1], -1.0);
    EXPECT_DOUBLE_EQ(v[2], 2.0);
    EXPECT_DOUBLE_EQ(v[3], 3.0);
  }
}

TEST_F(ComplexFFTTest, BinOrderFollowsTheRecursion) {
  const std::vector<int32_t> order8 = {0, 4, 6, 2, 7, 3, 1, 5};
  const std::vector<int32_t> order16 = {0, 8, 12, 4, 14, 6, 2, 10, 15, 7, 11, 3, 1, 9, 13, 5};
  for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(FFTBinOfPosition(p, 8), order8[static_cast<size_t>(p)]);
  for (int32_t p = 0; p < 16; ++p) EXPECT_EQ(FFTBinOfPosition(p, 16), order16[static_cast<size_t>(p)]);
}

// The forward transform of an impulse at sample 1 puts e^(-2πik/8) in bin k. Position 0 (bin 0)
// gives 1 and position 1 (bin 4) gives -1.
TEST_F(ComplexFFTTest, ShiftedImpulseOfSizeEight) {
  std::vector<double> v(16, 0.0);
  v[2] = 1.0; // 1 at index 1
  ComplexFFT(v.data(), 8, 0);
  EXPECT_NEAR(v[0], 1.0, 1e-15);
  EXPECT_NEAR(v[2], -1.0, 1e-15); // position 1 = bin 4
  EXPECT_NEAR(v[6], 0.0, 1e-15);  // position 3 = bin 2: -i
  EXPECT_NEAR(v[7], -1.0, 1e-15);
}

// An impulse at sample 0 gives 1 at every position. A constant 0.5 sums to 0.5 * 64 = 32 at
// position 0, which holds bin 0, and to zero everywhere else.
TEST_F(ComplexFFTTest, ImpulseAndConstant) {
  const int32_t n = 64;
  std::vector<double> impulse(2 * n, 0.0), constant(2 * n, 0.0);
  impulse[0] = 1.0;
  for (int32_t i = 0; i < n; ++i) constant[2 * static_cast<size_t>(i)] = 0.5;
  ComplexFFT(impulse.data(), n, 0);
  ComplexFFT(constant.data(), n, 0);
  for (int32_t p = 0; p < n; ++p) {
    EXPECT_NEAR(impulse[2 * static_cast<size_t>(p)], 1.0, 1e-14);
    EXPECT_NEAR(impulse[2 * static_cast<size_t>(p) + 1], 0.0, 1e-14);
    EXPECT_NEAR(constant[2 * static_cast<size_t>(p)], p == 0 ? 32.0 : 0.0, 1e-12);
  }
}

// Every size against a direct transform read through the bin order; the largest sizes are
// checked at a sample of positions to keep the direct sums short.
TEST_F(ComplexFFTTest, MatchesDirectTransformAtEverySize) {
  for (int log = 1; log <= 20; ++log) {
    const int32_t n = 1 << log;
    const auto x = RandomSignal(n, static_cast<unsigned>(log));
    auto v = x;
    ComplexFFT(v.data(), n, 0);
    // Up to 1024 every position is checked; above that about 61 are, for example a step of 33 at n
    // = 2048.
    const int32_t step = n <= 1024 ? 1 : n / 61;
    std::vector<std::complex<double>> roots(static_cast<size_t>(n));
    for (int32_t t = 0; t < n; ++t)
      roots[static_cast<size_t>(t)] = std::polar(1.0, -2.0 * 3.14159265358979323846 * t / n);
    std::vector<std::complex<double>> samples(static_cast<size_t>(n));
    for (size_t t = 0; t < samples.size(); ++t) samples[t] = {x[2 * t], x[2 * t + 1]};
    double worst = 0.0;
    for (int32_t p = 0; p < n; p += step) {
      const int32_t bin = FFTBinOfPosition(p, n);
      // The root of bin x t, stepped: n is a power of two, so the product modulo n is a mask.
      std::complex<double> sum = 0.0;
      // For n = 8 and bin 3 the root index runs 0, 3, 6, 1, 4 and so on.
      for (int32_t t = 0, root = 0; t < n; ++t, root = (root + bin) & (n - 1))
        sum += samples[static_cast<size_t>(t)] * roots[static_cast<size_t>(root)];
      worst = std::max(worst, std::abs(sum - std::complex<double>(v[2 * static_cast<size_t>(p)],
                                                                  v[2 * static_cast<size_t>(p) + 1])));
    }
    // The error bound grows with sqrt(n) * log2(n): at n = 1024 it is 1e-11 * 32 * 10 = 3.2e-9.
    EXPECT_LT(worst, 1e-11 * std::sqrt(static_cast<double>(n)) * log) << "size " << n;
    ComplexFFT(v.data(), n, 1);
    double roundTrip = 0.0;
    // The inverse is unscaled, so each value is divided by n before it is compared.
    for (size_t i = 0; i < v.size(); ++i) roundTrip = std::max(roundTrip, std::fabs(v[i] / n - x[i]));
    EXPECT_LT(roundTrip, 1e-13 * log) << "size " << n;
  }
}

// Cut into steps, both ways, small (one step) and large (passes in slices), the transform is
// ComplexFFT's to the last bit.
TEST_F(ComplexFFTTest, SteppedTransformIsTheSameBitForBit) {
  // Size 2 fits in one step; 1 << 16 must take more than 64 steps.
  for (int32_t size : {2, 1024, 4096, 1 << 16}) {
    for (int32_t inverse : {0, 1}) {
      SteppedFFT steps;
      steps.Plan(size, inverse);
      std::vector<double> whole = RandomSignal(size, 17), stepped = whole;
      ComplexFFT(whole.data(), size, inverse);
      int64_t cost = 0;
      for (int32_t s = 0; s < steps.Steps(); ++s) {
        steps.Run(stepped.data(), s);
        cost += steps.Cost(s);
      }
      // Vector equality compares every double exactly.
      EXPECT_EQ(stepped, whole) << size << " " << inverse;
      EXPECT_EQ(cost, steps.TotalCost());
      if (size > 1024) {
        EXPECT_GT(steps.Steps(), size / 1024) << "large transforms come in many steps";
      }
    }
  }
}

TEST_F(ComplexFFTTest, UnsupportedSizesLeaveTheBufferAlone) {
  std::vector<double> v = RandomSignal(8, 7);
  const auto before = v;
  // The buffer holds only 16 doubles, so size 1 << 21 passes only if the size is refused before
  // any access.
  for (int32_t n : {0, 1, 3, 6}) ComplexFFT(v.data(), n, 0);
  ComplexFFT(v.data(), 1 << 21, 0);
  EXPECT_EQ(v, before);
}

TEST_F(ComplexFFTTest, SecondInitChangesNothing) {
  std::vector<double> a = RandomSignal(4096, 3), b = a;
  ComplexFFT(a.data(), 4096, 0);
  InitFFTTables();
  ComplexFFT(b.data(), 4096, 0);
  EXPECT_EQ(a, b);
}

} // namespace
