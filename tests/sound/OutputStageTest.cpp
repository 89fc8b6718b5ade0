// What follows the stage at the base rate: the DC filter and the final clip ("Finisher"), and
// the guard against samples that are not numbers.

#include <cmath>
#include <limits>
#include <numeric>

#include "SoundFixture.h"

namespace soundtest {
namespace {

// Averages from index from to the end; from must be below the size, or the division is by zero.
double Mean(const std::vector<double>& v, size_t from) {
  return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(), 0.0) /
         static_cast<double>(v.size() - from);
}

// RMS over the same range as Mean, with the same requirement on from.
double Rms(const std::vector<double>& v, size_t from) {
  double sum = 0.0;
  for (size_t i = from; i < v.size(); ++i) sum += v[i] * v[i];
  return std::sqrt(sum / static_cast<double>(v.size() - from));
}

TEST_F(SoundTest, DcFilterRemovesAnOffsetAndKeepsTheTone) {
  // A 1 kHz sine of amplitude 0.25 for 96000 samples, with 0.3 added to every sample as a DC
  // offset.
  Signal in = Sine(96000, 0.25, 1000.0);
  for (auto& channel : in)
    for (double& v : channel) v += 0.3;
  const size_t tail = 72000; // the last half second
  for (const bool on : {false, true}) {
    const auto out = Render(Transparent() + Settings{{"DC Block mode", on ? 1.0 : 0.0}}, in).out;
    for (size_t c = 0; c < 2; ++c) {
      EXPECT_NEAR(Mean(out[c], tail), on ? 0.0 : 0.3, 1e-3) << "DC block " << on;
      // With the filter off the offset stays, so its power, 0.3² = 0.09, is subtracted from the
      // squared total RMS to leave the tone's; both cases expect 0.25/√2 ≈ 0.177.
      const double toneRms = on ? Rms(out[c], tail) : std::sqrt(std::pow(Rms(out[c], tail), 2) - 0.09);
      EXPECT_NEAR(toneRms, 0.25 / std::sqrt(2.0), 0.002) << "DC block " << on;
    }
  }
}

struct FinisherCase {
  double ceilingDb, outputDb;
  int osMode;
};

class FinisherTest : public SoundTest, public ::testing::WithParamInterface<FinisherCase> {};

TEST_P(FinisherTest, BoundsTheOutputAtTheCeilingPlusTheOutputGain) {
  const auto [ceilingDb, outputDb, osMode] = GetParam();
  const Signal in = HotStereo(8 * kBlock);
  const Settings settings = Transparent() + Settings{{"Clip0 input volume", 12.0},
                                                     {"Clip0 ceiling P", ceilingDb},
                                                     {"Clip0 output volume", outputDb},
                                                     {"OS mode", static_cast<double>(osMode)}};
  // Without oversampling the final clip sits 0.0004 dB above the ceiling.
  const double bound = std::pow(10.0, (ceilingDb + outputDb + (osMode == 0 ? 0.0004 : 0.0)) / 20.0);
  // With the finisher on, the peak may not exceed bound and must reach at least 0.999 of it;
  // ceiling -6 with +3 output, for example, gives -3 dB, about 0.708.
  const auto clipped = Render(settings + Settings{{"Finisher mode", 1}}, in).out;
  EXPECT_LE(MaxAbs(clipped), bound * (1.0 + 1e-12));
  EXPECT_GT(MaxAbs(clipped), bound * 0.999) << "the signal reaches the ceiling";
  const auto open = Render(settings, in).out;
  // Without the finisher, the +12 dB input must push peaks past 1.5 times the bound, which shows
  // that the clip does the limiting.
  EXPECT_GT(MaxAbs(open), bound * 1.5) << "without the finisher the unshaped stage passes the peaks";
}

INSTANTIATE_TEST_SUITE_P(Ceilings, FinisherTest,
                         ::testing::Values(FinisherCase{0.0, 0.0, 0}, FinisherCase{-6.0, 0.0, 0},
                                           FinisherCase{-6.0, 3.0, 0}, FinisherCase{-3.0, -2.0, 2}));

class NonFiniteInputTest : public SoundTest, public ::testing::WithParamInterface<int> {};

// One block of NaN and infinities in a tone: the output stays finite and, once the bad samples
// have left every filter, sounds as it did without them.
TEST_P(NonFiniteInputTest, DoesNotPoisonTheOutput) {
  const int osMode = GetParam();
  // Heavy saturation with DC block and finisher on, so the bad samples pass through every filter
  // in the chain.
  const Settings settings = {{"Clip0 input volume", 6.0}, {"Clip0 sat power", 1},
                             {"Clip0 sat drive", 60.0},   {"DC Block mode", 1},
                             {"Finisher mode", 1},        {"OS mode", static_cast<double>(osMode)}};
  const Signal clean = Sine(48000, 0.5, 220.0);
  Signal dirty = clean;
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  // Every seventh sample of block 4 on channel 0, and the same positions shifted by three on
  // channel 1, take NaN, +inf or -inf in turn by index mod 3.
  for (size_t i = 4 * kBlock; i < 5 * kBlock; i += 7) {
    dirty[0][i] = bad[i % 3];
    dirty[1][i + 3] = bad[(i + 1) % 3];
  }
  const auto reference = Render(settings, clean).out;
  const auto out = Render(settings, dirty).out;
  for (size_t c = 0; c < 2; ++c) {
    for (size_t i = 0; i < out[c].size(); ++i)
      ASSERT_TRUE(std::isfinite(out[c][i])) << "channel " << c << " sample " << i;
    // From sample 36000 on, the last 12000 samples, the RMS must be within 5 % of the clean render
    // and the mean near zero.
    const size_t tail = 36000;
    EXPECT_NEAR(Rms(out[c], tail), Rms(reference[c], tail), 0.05 * Rms(reference[c], tail)) << "channel " << c;
    EXPECT_NEAR(Mean(out[c], tail), 0.0, 0.01) << "channel " << c;
  }
}

// Runs at OS modes 0 and 1.
INSTANTIATE_TEST_SUITE_P(OversamplingModes, NonFiniteInputTest, ::testing::Values(0, 1));

} // namespace
} // namespace soundtest
