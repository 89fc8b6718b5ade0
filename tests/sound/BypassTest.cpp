// Bypass: the latency-aligned dry input, times the stage's output gain in single-band mode,
// reached through a crossfade without a jump.

#include <cmath>

#include "SoundFixture.h"

namespace soundtest {
namespace {

// Hot enough that the processed and the dry signal differ clearly.
Settings Driven() { return {{"Clip0 input volume", 12.0}, {"Clip0 ceiling P", -6.0}}; }

// One case of the suite: osMode goes to "OS mode" and outputDb to "Clip0 output volume"; the
// instantiation pairs modes 0, 1 and 2 with output gains from -6 to +3 dB.
struct BypassCase {
  int osMode;
  double outputDb;
};

class BypassTest : public SoundTest, public ::testing::WithParamInterface<BypassCase> {};

TEST_P(BypassTest, BypassedOutputIsTheAlignedDryInputTimesTheOutputGain) {
  const auto [osMode, outputDb] = GetParam();
  const Signal in = HotStereo(8 * kBlock);
  const auto r = Render(Driven() + Settings{{"OS mode", static_cast<double>(osMode)},
                                            {"Clip0 output volume", outputDb},
                                            {"Bypass mode", 1}},
                        in);
  // The output gain in linear terms, a = 10^(dB/20): -6 dB gives about 0.501 and +3 dB about
  // 1.413, so the reference is the input shifted by the reported latency and scaled by this
  // factor.
  const double a = std::pow(10.0, outputDb / 20.0);
  // A tolerance of 1e-12 leaves room only for rounding, so none of Driven's hot clipping may reach
  // the bypassed output.
  EXPECT_LT(MaxAbsDifference(r.out, Delayed(in, r.latency, a)), 1e-12);
}

TEST_P(BypassTest, SwitchingBypassCrossfadesWithoutAJumpBothWays) {
  const auto [osMode, outputDb] = GetParam();
  // Bypass goes on at block 10 and off at block 16, which leaves six bypassed blocks: two for the
  // crossfade and four that must be pure dry signal. The render runs to block 22 so the return can
  // be checked as well.
  constexpr int kSwitchBlock = 10, kBackBlock = 16;
  const Signal in = HotStereo(22 * kBlock);
  const Settings settings =
      Driven() + Settings{{"OS mode", static_cast<double>(osMode)}, {"Clip0 output volume", outputDb}};
  const auto processed = Render(settings, in);
  const auto switched = Render(settings, in, {{kSwitchBlock, "Bypass mode", 1}, {kBackBlock, "Bypass mode", 0}});
  const Signal dry = Delayed(in, switched.latency, std::pow(10.0, outputDb / 20.0));

  const size_t switchAt = kSwitchBlock * kBlock;
  EXPECT_EQ(MaxAbsDifference(Signal{{processed.out[0].begin(), processed.out[0].begin() + switchAt}},
                             Signal{{switched.out[0].begin(), switched.out[0].begin() + switchAt}}),
            0.0)
      << "nothing changes before the switch";
  // The share of the processed signal, wherever processed and dry differ enough to tell.
  double previous = 1.0;
  // previousAt starts one sample before the switch, so the fall allowed at the first measured
  // sample grows with its distance from the switch.
  size_t previousAt = switchAt - 1, measured = 0;
  for (size_t i = switchAt; i < switchAt + 3 * kBlock; ++i) {
    const double spread = processed.out[0][i] - dry[0][i];
    // Where processed and dry lie within 0.05 of each other, dividing by spread would blow
    // rounding up into a meaningless share, so those samples are skipped.
    if (std::fabs(spread) < 0.05) continue;
    // A share of 1 means the switched output is the processed signal and 0 means it is the dry
    // one; for example, spread 0.4 with switched minus dry 0.1 gives 0.25.
    const double share = (switched.out[0][i] - dry[0][i]) / spread;
    EXPECT_LE(share, previous + 1e-9) << "sample " << i;
    EXPECT_GE(share, -1e-9) << "sample " << i;
    // A linear ramp over one block moves by 1/512 per sample; anything faster is a jump.
    EXPECT_LE(previous - share, 1.5 / kBlock * static_cast<double>(i - previousAt)) << "sample " << i;
    previous = share;
    previousAt = i;
    ++measured;
  }
  // Requiring more than one block of measured samples in the three-block window keeps the ramp
  // checks from passing with nothing measured.
  EXPECT_GT(measured, static_cast<size_t>(kBlock));
  // Copies every channel from the start of fromBlock up to the start of toBlock; for example, 12
  // to 16 gives four blocks.
  const auto part = [](const Signal& s, int fromBlock, int toBlock) {
    Signal p;
    for (const auto& channel : s)
      p.emplace_back(channel.begin() + fromBlock * kBlock, channel.begin() + toBlock * kBlock);
    return p;
  };
  EXPECT_LT(MaxAbsDifference(part(switched.out, kSwitchBlock + 2, kBackBlock), part(dry, kSwitchBlock + 2, kBackBlock)),
            1e-12)
      << "once the crossfade has run, the output is the aligned dry input";
  // The third argument starts the comparison two blocks after switching back, past the return
  // crossfade.
  EXPECT_LT(MaxAbsDifference(switched.out, processed.out, (kBackBlock + 2) * kBlock), 1e-12)
      << "switched back, the processed signal returns, its processing never having stopped";
}

TEST_P(BypassTest, TheHostsBypassSoundsLikeBypassMode) {
  const auto [osMode, outputDb] = GetParam();
  const Signal in = HotStereo(20 * kBlock);
  const Settings settings =
      Driven() + Settings{{"OS mode", static_cast<double>(osMode)}, {"Clip0 output volume", outputDb}};
  const auto byMode = Render(settings, in, {{6, "Bypass mode", 1}, {12, "Bypass mode", 0}});
  const auto byHost = Render(settings, in, {{6, "Bypass", 1}, {12, "Bypass", 0}});
  // Switching the host's "Bypass" at blocks 6 and 12 must give bit-identical output to switching
  // "Bypass mode" at the same blocks.
  EXPECT_EQ(MaxAbsDifference(byMode.out, byHost.out), 0.0);
  const auto processed = Render(settings, in);
  // The margin of 0.1 proves that the bypass actually engaged in both renders.
  EXPECT_GT(MaxAbsDifference(processed.out, byHost.out), 0.1) << "the host's bypass changes the sound";
}

INSTANTIATE_TEST_SUITE_P(Settings, BypassTest,
                         ::testing::Values(BypassCase{0, 0.0}, BypassCase{0, -6.0}, BypassCase{1, 3.0},
                                           BypassCase{2, 0.0}));

} // namespace
} // namespace soundtest
