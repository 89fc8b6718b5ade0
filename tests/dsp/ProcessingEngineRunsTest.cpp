// The output stage's value-by-value chores on every vector path against the values worked one by
// one: the same bits (or NaN for NaN), signed zeros, subnormals, infinities and NaN among the
// values, and counts that leave every kind of tail behind the widest vectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "ProcessingEngineRuns.h"
#include "VectorPathParam.h"

using namespace ferrolith;

namespace {

// Each test in this suite runs once for every entry of kAllVectorPaths, and VectorPathName gives
// each run its name.
class EngineRunPath : public VectorPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, EngineRunPath, testing::ValuesIn(kAllVectorPaths), VectorPathName);

constexpr int32_t kLongest = 137;
// The counts sit at and beside powers of two, so tails of every short length are left after the
// vector widths. kLongest covers the whole buffer, so nothing past the count can be checked at
// that size.
constexpr int32_t kCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 128, kLongest};

template <typename T>
bool SameValue(T got, T expected) {
  // A NaN result only has to be some NaN, since its sign and payload are not compared. Every other
  // value must match bit for bit, so 0.0 and -0.0 count as different.
  if (std::isnan(expected)) return std::isnan(got);
  using Bits = std::conditional_t<sizeof(T) == sizeof(uint64_t), uint64_t, uint32_t>;
  return std::bit_cast<Bits>(got) == std::bit_cast<Bits>(expected);
}

// Noise with the special values spread through it; finiteOnly leaves out infinities and NaN.
std::vector<double> Values(uint32_t seed, bool finiteOnly) {
  const double specials[] = {0.0,
                             -0.0,
                             1e-310,
                             -1e-310,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
  std::vector<double> v(kLongest);
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A linear congruential step; the unsigned arithmetic wraps modulo 2^32.
    seed = seed * 1664525u + 1013904223u;
    // seed >> 8 keeps 24 bits (0 to 16777215). Dividing by 2^22 gives 0 up to just under 4, and
    // subtracting 2 gives [-2, 2). For example, 8388608 becomes 2.0 - 2.0 = 0.0.
    v[i] = static_cast<double>(seed >> 8) / 4194304.0 - 2.0;
    // Ten of the forty slots pick a special, so about a quarter of the values are special. With
    // finiteOnly, slots holding an infinity or NaN keep their noise value.
    const std::size_t special = (seed >> 3) % 40;
    if (special < std::size(specials) && (!finiteOnly || std::isfinite(specials[special]))) v[i] = specials[special];
  }
  return v;
}

TEST_P(EngineRunPath, CopyFiniteKeepsFiniteValuesAndZeroesTheRest) {
  const std::vector<double> from = Values(1u, false);
  for (int32_t count : kCounts) {
    // 7.0 marks entries the call must not write, past the count.
    std::vector<double> to(kLongest, 7.0);
    std::vector<double> inPlace = from;
    CopyFinite(GetParam(), from.data(), to.data(), count);
    // The same pointer as source and destination checks that the call works in place.
    CopyFinite(GetParam(), inPlace.data(), inPlace.data(), count);
    for (int32_t i = 0; i < kLongest; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double expected = i < count ? (std::isfinite(from[k]) ? from[k] : 0.0) : 7.0;
      ASSERT_TRUE(SameValue(to[k], expected)) << count << " " << i;
      // Past the count, the in-place buffer must still hold its original value, which is not
      // necessarily 7.0.
      ASSERT_TRUE(SameValue(inPlace[k], i < count ? expected : from[k])) << count << " " << i;
    }
  }
}

TEST_P(EngineRunPath, AllFiniteFindsANonFiniteValueAnywhereInTheCount) {
  const std::vector<double> finite = Values(2u, true);
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  for (int32_t count : kCounts) {
    EXPECT_TRUE(AllFinite(GetParam(), finite.data(), count)) << count;
    // Places the special at the start, the middle, the last counted value and one value past the
    // count. The place past the count must not be read.
    for (int32_t at : {0, count / 2, count - 1, count}) {
      // Skips the place past the count when count is kLongest, because that index lies outside the
      // buffer.
      if (at < 0 || at >= kLongest) continue;
      for (double special : specials) {
        std::vector<double> values = finite;
        values[static_cast<std::size_t>(at)] = special;
        // The result must be true only when the special lies outside the counted values.
        EXPECT_EQ(AllFinite(GetParam(), values.data(), count), at >= count) << count << " " << at;
      }
    }
  }
}

TEST_P(EngineRunPath, MixDryAtRestGivesEachValuesMix) {
  const std::vector<double> dry = Values(2u, true);
  const std::vector<double> wet = Values(3u, true);
  struct Case {
    double dryGain, b;
  };
  // dryGain scales the dry signal and b weighs the wet one; Case{0.0, 1.0} gives fully wet output.
  for (const Case c : {Case{1.0, 1.0}, Case{0.5, 0.0}, Case{3.98, 0.37}, Case{0.0, 1.0}}) {
    for (const bool dryFirst : {true, false}) {
      for (int32_t count : kCounts) {
        std::vector<double> got = wet;
        MixDryAtRest(GetParam(), dry.data(), got.data(), count, c.dryGain, c.b, dryFirst);
        for (int32_t i = 0; i < kLongest; ++i) {
          const auto k = static_cast<std::size_t>(i);
          // Evaluated left to right, so the expected dry side rounds in that order.
          const double drySide = dry[k] * c.dryGain * (1.0 - c.b);
          const double expected = i >= count ? wet[k] : dryFirst ? drySide + wet[k] * c.b : wet[k] * c.b + drySide;
          ASSERT_TRUE(SameValue(got[k], expected)) << c.dryGain << " " << c.b << " " << count << " " << i;
        }
      }
    }
  }
}

TEST_P(EngineRunPath, HalfSumsAndMagnitudesMatchOneValueAtATime) {
  const std::vector<double> a = Values(4u, false);
  const std::vector<double> b = Values(5u, false);
  for (int32_t count : kCounts) {
    std::vector<float> sums(kLongest, 7.0f);
    std::vector<double> left(kLongest, 7.0), right(kLongest, 7.0), larger(kLongest, 7.0);
    HalfSumsAsFloats(GetParam(), a.data(), b.data(), sums.data(), count);
    Magnitudes(GetParam(), a.data(), b.data(), left.data(), right.data(), larger.data(), count);
    for (int32_t i = 0; i < kLongest; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const bool in = i < count;
      // The sum and the halving are done in double, and the result is rounded to float only once.
      ASSERT_TRUE(SameValue(sums[k], in ? static_cast<float>(0.5 * (a[k] + b[k])) : 7.0f)) << count << " " << i;
      ASSERT_TRUE(SameValue(left[k], in ? std::fabs(a[k]) : 7.0)) << count << " " << i;
      ASSERT_TRUE(SameValue(right[k], in ? std::fabs(b[k]) : 7.0)) << count << " " << i;
      ASSERT_TRUE(SameValue(larger[k], in ? std::max(std::fabs(a[k]), std::fabs(b[k])) : 7.0)) << count << " " << i;
    }
  }
}

} // namespace
