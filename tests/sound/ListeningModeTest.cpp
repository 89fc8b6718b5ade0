// Delta listening: what the stage removed, at the stage's raw gains, through a hard clip at
// +3 dBFS.

#include <algorithm>
#include <cmath>

#include "SoundFixture.h"

namespace soundtest {
namespace {

struct DeltaCase {
  double inputDb, outputDb;
};

class DeltaTest : public SoundTest, public ::testing::WithParamInterface<DeltaCase> {};

TEST_P(DeltaTest, DeltaIsTheGainedInputMinusTheProcessedOutput) {
  const auto [inputDb, outputDb] = GetParam();
  const Settings settings = {{"Clip0 input volume", inputDb}, {"Clip0 output volume", outputDb}};
  const Signal in = HotStereo(6 * kBlock);
  const auto normal = Render(settings, in).out;
  const auto delta = Render(settings + Settings{{"Delta mode", 1}}, in).out;
  // The raw gain is the sum of both stage gains; 9 dB, for example, gives about 2.818.
  const double gain = std::pow(10.0, (inputDb + outputDb) / 20.0);
  // +3 dBFS is about 1.413, the hard-clip limit of the delta.
  const double clip = std::pow(10.0, 3.0 / 20.0);
  Signal expected = in;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < in[c].size(); ++i) expected[c][i] = std::clamp(in[c][i] * gain - normal[c][i], -clip, clip);
  // The delta must hold something, or the comparison below would pass on silence.
  EXPECT_GT(MaxAbs(expected), 0.05) << "the stage removes something";
  EXPECT_LT(MaxAbsDifference(delta, expected), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Gains, DeltaTest,
                         ::testing::Values(DeltaCase{3.0, 0.0}, DeltaCase{9.0, 0.0}, DeltaCase{6.0, -3.0},
                                           DeltaCase{18.0, 0.0}));

TEST_F(SoundTest, DeltaOfATransparentSettingIsSilent) {
  const Signal in = HotStereo(6 * kBlock);
  // Checked without oversampling and at OS mode 2.
  for (const double osMode : {0.0, 2.0}) {
    const auto r = Render(Transparent() + Settings{{"Delta mode", 1}, {"OS mode", osMode}}, in);
    EXPECT_LT(MaxAbs(r.out), 1e-9) << "OS mode " << osMode;
  }
}

TEST_F(SoundTest, SwitchingDeltaOnMovesToTheDeltaWithinABlock) {
  const Signal in = HotStereo(12 * kBlock);
  const Settings settings = {{"Clip0 input volume", 9.0}};
  const auto normal = Render(settings, in).out;
  const auto delta = Render(settings + Settings{{"Delta mode", 1}}, in).out;
  // Delta goes on at block 6; the first six blocks must match the normal render exactly, and the
  // full delta must hold from one block after the switch.
  const auto switched = Render(settings, in, {{6, "Delta mode", 1}}).out;
  const size_t at = 6 * kBlock;
  EXPECT_EQ(MaxAbsDifference({{normal[0].begin(), normal[0].begin() + at}},
                             {{switched[0].begin(), switched[0].begin() + at}}),
            0.0);
  EXPECT_LT(MaxAbsDifference(switched, delta, at + kBlock), 1e-12) << "the delta after one block";
}

} // namespace
} // namespace soundtest
