/*
 * Checks the filters behind a three-band crossover. Biquad sections are designed by DesignBiquad
 * and judged through their transfer function, and DesignCrossoverFilter builds Linkwitz-Riley
 * cascades from Butterworth pair qualities. A CrossoverBank's three bands must add up to an
 * all-pass and must separate a tone. SplitStereoRun, on every vector path, must give bit for bit
 * what CrossoverBank::Split gives one sample at a time, including across redesigns. A bank with
 * crossovers above Nyquist must stay bounded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "ComplexFFT.h"
#include "CrossoverBank.h"
#include "CrossoverDesign.h"
#include "VectorPathParam.h"

using namespace ferrolith;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Evaluates H(z) with z^-1 = e^(-2πif/rate) and a leading denominator term of 1, so a0 is taken as
// normalised. At f = 0 this is (b0 + b1 + b2) / (1 + a1 + a2).
std::complex<double> Response(const Biquad& s, double f, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / rate);
  const std::complex<double> z2 = z1 * z1;
  return (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
}

// At 0 Hz the numerator must be exactly zero (a NaN would fail EXPECT_EQ) while a0 stays 1.
TEST(BiquadTest, LowPassAtZeroHertzHasNoNumerator) {
  Biquad s;
  DesignBiquad(s, kBiquadLowPass, 0.0, 0.0, 0.7071, 48000.0);
  EXPECT_EQ(s.b0, 0.0);
  EXPECT_EQ(s.b1, 0.0);
  EXPECT_EQ(s.b2, 0.0);
  EXPECT_EQ(s.a0, 1.0);
}

// Gain at DC for the low-pass and at Nyquist for the high-pass does not depend on Q, so two
// different qualities are used.
TEST(BiquadTest, UnityGainAtDcForLowPassAndAtNyquistForHighPass) {
  for (double f : {30.0, 1000.0, 15000.0}) {
    Biquad lp, hp;
    DesignBiquad(lp, kBiquadLowPass, f, 0.0, 0.5411961, 48000.0);
    DesignBiquad(hp, kBiquadHighPass, f, 0.0, 1.3065630, 48000.0);
    EXPECT_NEAR(std::abs(Response(lp, 0.0, 48000.0)), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(Response(hp, 24000.0, 48000.0)), 1.0, 1e-9);
  }
}

// After Clear, the output is exactly 1e-24 for any input, so the cleared sections pass none of the
// signal.
TEST(BiquadTest, ClearedCascadeOutputsOnlyTheAntiDenormalOffset) {
  BiquadCascade cascade;
  cascade.Clear();
  for (double x : {0.0, 1.0, -3.0}) EXPECT_EQ(ProcessBiquadCascade(cascade, 1, x), 1e-24);
}

// Each ProcessBiquad pair, joined by the comma operator, feeds both copies the same input. A
// redesign must replace only the coefficients, leaving the history equal to the untouched copy's.
TEST(BiquadTest, RedesignKeepsTheRunningState) {
  Biquad a, b;
  DesignBiquad(a, kBiquadLowPass, 1000.0, 0.0, 0.7071, 48000.0);
  b = a;
  for (int i = 0; i < 10; ++i) ProcessBiquad(a, std::sin(i)), ProcessBiquad(b, std::sin(i));
  DesignBiquad(a, kBiquadLowPass, 2000.0, 0.0, 0.7071, 48000.0);
  EXPECT_EQ(a.x1, b.x1);
  EXPECT_EQ(a.y1, b.y1);
  EXPECT_EQ(a.y2, b.y2);
}

// Order 0 has a single pair at 0.7071, and order 1 has pairs 1 and 2. Pair 3 and order 9 also give
// 0.7071.
TEST(CrossoverDesignTest, ButterworthPairQualities) {
  EXPECT_NEAR(ButterworthPairQ(0, 1), 0.7071068, 1e-7);
  EXPECT_NEAR(ButterworthPairQ(1, 1), 0.5411961, 1e-7);
  EXPECT_NEAR(ButterworthPairQ(1, 2), 1.3065630, 1e-7);
  EXPECT_NEAR(ButterworthPairQ(1, 3), 0.7071068, 1e-7);
  EXPECT_NEAR(ButterworthPairQ(9, 1), 0.7071068, 1e-7);
  // For order 1, sections 2 and 3 both carry pair 2's quality, compared exactly.
  BiquadCascade c;
  DesignCrossoverFilter(c, kBiquadLowPass, 1, 1000.0, 48000.0);
  Biquad expected;
  DesignBiquad(expected, kBiquadLowPass, 1000.0, 0.0, ButterworthPairQ(1, 2), 48000.0);
  EXPECT_EQ(c.sections[2].b0, expected.b0);
  EXPECT_EQ(c.sections[3].a1, expected.a1);
}

// Both halves of a Linkwitz-Riley pair are 6.02 dB down at the crossover and fall by 24 or
// 48 dB per octave well away from it.
TEST(CrossoverDesignTest, LinkwitzRileySlopes) {
  for (int order : {0, 1}) {
    BiquadCascade lp, hp;
    DesignCrossoverFilter(lp, kBiquadLowPass, order, 100.0, 48000.0);
    DesignCrossoverFilter(hp, kBiquadHighPass, order, 1000.0, 48000.0);
    // Multiplies the responses of the first SectionsRun(order) sections and converts the product
    // to dB.
    auto gain = [&](const BiquadCascade& c, double f) {
      std::complex<double> h = 1.0;
      for (int i = 0; i < BiquadCascade::SectionsRun(order); ++i)
        h *= Response(c.sections[static_cast<size_t>(i)], f, 48000.0);
      return 20.0 * std::log10(std::abs(h));
    };
    // -6.0206 dB is 20 * log10(0.5), half the amplitude.
    EXPECT_NEAR(gain(lp, 100.0), -6.0206, 1e-3);
    EXPECT_NEAR(gain(hp, 1000.0), -6.0206, 1e-3);
    const double slope = order == 0 ? 24.0 : 48.0;
    // Each octave lies three octaves or more from its crossover, where the slope has settled.
    EXPECT_NEAR(gain(lp, 800.0) - gain(lp, 1600.0), slope, 1.0);
    EXPECT_NEAR(gain(hp, 250.0) - gain(hp, 125.0), slope, 1.0);
  }
}

// Feeds a unit impulse through Split for 65536 samples and transforms the band sum. The bank's
// response is cut off there, so its tail must have decayed by then. Every position is checked, so
// the FFT's bin order does not matter.
std::vector<double> BandSumMagnitude(int slope, double f1, double f2, double rate) {
  InitFFTTables();
  CrossoverBank bank;
  ResetCrossoverBank(bank);
  SetupCrossoverBank(bank, slope, f1, f2, rate);
  const int32_t n = 1 << 16;
  std::vector<double> spectrum(2 * static_cast<size_t>(n), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    const CrossoverBands b = bank.Split(slope, i == 0 ? 1.0 : 0.0);
    spectrum[2 * static_cast<size_t>(i)] = b.low + b.mid + b.high;
  }
  ComplexFFT(spectrum.data(), n, 0);
  std::vector<double> magnitude(static_cast<size_t>(n));
  for (int32_t p = 0; p < n; ++p)
    magnitude[static_cast<size_t>(p)] =
        std::hypot(spectrum[2 * static_cast<size_t>(p)], spectrum[2 * static_cast<size_t>(p) + 1]);
  return magnitude;
}

// ASSERT stops at the first of the 65536 misses instead of reporting them all.
TEST(CrossoverBankTest, ThreeBandsSumToAnAllPass) {
  for (int slope : {0, 1})
    for (double rate : {44100.0, 192000.0}) {
      const auto magnitude = BandSumMagnitude(slope, 120.0, 4000.0, rate);
      for (double m : magnitude) ASSERT_NEAR(m, 1.0, 1e-6) << "slope " << slope << " rate " << rate;
    }
}

// The low band's phase match is the all-pass that the crossover-2 low-pass and high-pass add up
// to; it must give what running both cascades and summing them gives.
TEST(CrossoverBankTest, LowBandAllPassEqualsLowPassPlusHighPass) {
  // The expected value runs the crossover-1 low-pass first and then both crossover-2 halves on its
  // output, as the bank's low band does.
  for (int slope : {0, 1}) {
    CrossoverBank bank;
    ResetCrossoverBank(bank);
    SetupCrossoverBank(bank, slope, 300.0, 2500.0, 96000.0);
    BiquadCascade lp1, lp2, hp2;
    DesignCrossoverFilter(lp1, kBiquadLowPass, slope, 300.0, 96000.0);
    DesignCrossoverFilter(lp2, kBiquadLowPass, slope, 2500.0, 96000.0);
    DesignCrossoverFilter(hp2, kBiquadHighPass, slope, 2500.0, 96000.0);
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i) {
      const double x = std::sin(0.37 * i) + (i % 777 == 0 ? 1.0 : 0.0);
      const double a = ProcessBiquadCascade(lp1, slope, x);
      const double expected = ProcessBiquadCascade(lp2, slope, a) + ProcessBiquadCascade(hp2, slope, a);
      worst = std::max(worst, std::fabs(bank.Split(slope, x).low - expected));
    }
    EXPECT_LT(worst, 1e-9) << slope;
  }
}

// 1 kHz lies between 200 Hz and 5 kHz. Only the second half second is measured, after settling,
// and the other bands must be 60 dB down.
TEST(CrossoverBankTest, BandsSeparate) {
  CrossoverBank bank;
  ResetCrossoverBank(bank);
  SetupCrossoverBank(bank, 1, 200.0, 5000.0, 48000.0);
  double low = 0, mid = 0, high = 0;
  for (int i = 0; i < 48000; ++i) {
    const CrossoverBands b = bank.Split(1, std::sin(2.0 * kPi * 1000.0 * i / 48000.0));
    if (i > 24000)
      low = std::max(low, std::fabs(b.low)), mid = std::max(mid, std::fabs(b.mid)),
      high = std::max(high, std::fabs(b.high));
  }
  EXPECT_NEAR(mid, 1.0, 0.01);
  EXPECT_LT(low, 1e-3);
  EXPECT_LT(high, 1e-3);
}

// Both channels through the stereo runs give what Split gives sample by sample, bit for bit, on
// every vector path, for runs of any length, with the two ways taking turns on one pair of banks,
// and through changes of design that fade (some arrive while a fade runs, one changes the slope).
// The channels' crossovers differ, so a mix-up of lanes shows.
class CrossoverRunPath : public VectorPathTest {};
// Runs the test once for each entry of kAllVectorPaths.
INSTANTIATE_TEST_SUITE_P(Paths, CrossoverRunPath, testing::ValuesIn(kAllVectorPaths), VectorPathName);

TEST_P(CrossoverRunPath, StereoRunsMatchSplitExactly) {
  constexpr double kRate = 96000.0;
  constexpr int kFrames = 6000;
  std::array<std::vector<double>, 2> input;
  for (auto& c : input) c.resize(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    input[0][static_cast<size_t>(i)] = std::sin(0.011 * i) + 0.3 * std::sin(0.9 * i) + (i % 1001 == 0 ? 1.0 : 0.0);
    input[1][static_cast<size_t>(i)] = 0.7 * std::sin(0.003 * i + 1.0) - 0.2 * std::sin(2.1 * i);
  }
  // Runs longer than the vector paths' chunks end one sample past them (257) or further (300).
  const int runLengths[] = {1, 63, 64, 65, 200, 7, 130, 300, 9, 133, 257};
  struct Design {
    int slopeChange; // added to the slope the run started with, modulo 2
    double f1, f2;   // of the left bank; the right one's are 1.7 times higher
  };
  // Designs 2 and 3 put f1 above f2 at the range's two extremes; designs 4 and 5 also flip the
  // slope.
  const Design designs[] = {
      {0, 150.0, 2500.0}, {0, 20000.0, 10.0}, {0, 10.0, 20000.0}, {1, 600.0, 900.0}, {1, 90.0, 12000.0}};
  for (int firstSlope : {0, 1}) {
    // The sample at which each design after the first was set up.
    std::vector<int> changedAt;
    auto setup = [&](std::array<CrossoverBank, 2>& set, const Design& d) {
      const int slope = (firstSlope + d.slopeChange) % 2;
      SetupCrossoverBank(set[0], slope, d.f1, d.f2, kRate);
      SetupCrossoverBank(set[1], slope, 1.7 * d.f1, 1.7 * d.f2, kRate);
      return slope;
    };
    std::array<CrossoverBank, 2> banks;
    std::array<CrossoverBank, 2> reference;
    const auto room = std::make_unique<CrossoverRunRoom>();
    for (auto* set : {&banks, &reference}) {
      for (CrossoverBank& bank : *set) ResetCrossoverBank(bank);
      setup(*set, designs[0]);
    }
    std::array<std::vector<double>, 6> bands;
    for (auto& b : bands) b.resize(kFrames);
    int slope = firstSlope;
    int turn = 0;
    for (int start = 0; start < kFrames; ++turn) {
      // On turns 8, 17, 26 and 35 only the tested banks get the next design, and the sample where
      // it happens is recorded for the reference replay.
      if (turn % 9 == 8 && changedAt.size() + 1 < std::size(designs)) {
        slope = setup(banks, designs[changedAt.size() + 1]);
        changedAt.push_back(start);
      }
      const int count = std::min(runLengths[static_cast<size_t>(turn) % std::size(runLengths)], kFrames - start);
      const auto s = static_cast<size_t>(start);
      // Every third turn uses scalar Split on the same banks, so the state must carry over between
      // the scalar and vector ways.
      if (turn % 3 == 2) {
        for (int i = start; i < start + count; ++i) {
          for (size_t c = 0; c < 2; ++c) {
            const CrossoverBands b = banks[c].Split(slope, input[c][static_cast<size_t>(i)]);
            bands[c][static_cast<size_t>(i)] = b.low;
            bands[2 + c][static_cast<size_t>(i)] = b.mid;
            bands[4 + c][static_cast<size_t>(i)] = b.high;
          }
        }
      } else {
        SplitStereoRun(GetParam(), banks[0], banks[1], slope, input[0].data() + s, input[1].data() + s, count,
                       {bands[0].data() + s, bands[1].data() + s, bands[2].data() + s, bands[3].data() + s,
                        bands[4].data() + s, bands[5].data() + s},
                       *room);
      }
      start += count;
    }
    ASSERT_EQ(changedAt.size() + 1, std::size(designs));
    slope = firstSlope;
    size_t next = 0;
    for (int i = 0; i < kFrames; ++i) {
      // changedAt[k] holds the sample for designs[k + 1], which the pre-increment selects.
      if (next < changedAt.size() && changedAt[next] == i) slope = setup(reference, designs[++next]);
      for (size_t c = 0; c < 2; ++c) {
        const CrossoverBands b = reference[c].Split(slope, input[c][static_cast<size_t>(i)]);
        const auto ii = static_cast<size_t>(i);
        ASSERT_EQ(bands[c][ii], b.low) << "slope " << firstSlope << " channel " << c << " sample " << i;
        ASSERT_EQ(bands[2 + c][ii], b.mid) << "slope " << firstSlope << " channel " << c << " sample " << i;
        ASSERT_EQ(bands[4 + c][ii], b.high) << "slope " << firstSlope << " channel " << c << " sample " << i;
      }
    }
    // The banks' own state must also match, so a following block would continue identically.
    for (size_t c = 0; c < 2; ++c) {
      EXPECT_EQ(banks[c].bands.low, reference[c].bands.low);
      EXPECT_EQ(banks[c].bands.high, reference[c].bands.high);
      EXPECT_EQ(banks[c].splitSlopeFlag, reference[c].splitSlopeFlag);
    }
  }
}

// A crossover above the Nyquist frequency of its rate would make the design unstable.
TEST(CrossoverBankTest, FrequenciesAboveNyquistStayStable) {
  CrossoverBank bank;
  ResetCrossoverBank(bank);
  // Both crossovers lie above 22050 Hz; an impulse every 100 samples must give a finite peak below
  // 10.
  SetupCrossoverBank(bank, 1, 30000.0, 60000.0, 44100.0);
  double peak = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const CrossoverBands b = bank.Split(1, i % 100 == 0 ? 1.0 : 0.0);
    peak = std::max({peak, std::fabs(b.low), std::fabs(b.mid), std::fabs(b.high)});
  }
  EXPECT_TRUE(std::isfinite(peak));
  EXPECT_LT(peak, 10.0);
}

} // namespace
