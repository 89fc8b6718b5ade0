// The processing modes: which part of the signal the stage shapes, and what passes untouched.

#include "SoundFixture.h"

namespace soundtest {
namespace {

// These values are cast and sent as the plain value of "Clip0 processing mode". ModeName's table
// follows the same order.
enum Mode { kStereo = 0, kLeft, kRight, kMid, kSide };

Settings Shaping(Mode mode) {
  // A 9 dB input volume drives the stage hard enough that its shaping shows.
  return {{"Clip0 input volume", 9.0}, {"Clip0 processing mode", static_cast<double>(mode)}};
}

// Duplicates one channel so that MaxAbsDifference, which takes whole Signals, can compare a single
// channel.
Signal Mono(const std::vector<double>& channel) { return {channel, channel}; }

Signal MidOf(const Signal& s) {
  Signal m = s;
  // For L = 0.5 and R = 0.1, both channels become 0.3. SideOf gives 0.2, and mid + side = 0.5 and
  // mid - side = 0.1 rebuild L and R.
  for (size_t i = 0; i < s[0].size(); ++i) m[0][i] = m[1][i] = (s[0][i] + s[1][i]) / 2.0;
  return m;
}

Signal SideOf(const Signal& s) {
  Signal m = s;
  for (size_t i = 0; i < s[0].size(); ++i) m[0][i] = m[1][i] = (s[0][i] - s[1][i]) / 2.0;
  return m;
}

class ProcessingModeTest : public SoundTest, public ::testing::WithParamInterface<Mode> {};

// Each mode's output, rebuilt from stereo renders of the part it processes.
TEST_P(ProcessingModeTest, ShapesOnlyItsPartOfTheSignal) {
  const Mode mode = GetParam();
  const Signal in = HotStereo(6 * kBlock);
  const auto out = Render(Shaping(mode), in).out;
  // The stereo render is the reference that the other modes' parts are built from.
  const auto stereo = Render(Shaping(kStereo), in).out;
  // Without this guard, a stage that changed nothing would pass every mode trivially.
  ASSERT_GT(MaxAbsDifference(stereo, in), 0.1) << "the stage shapes the signal";

  Signal expected(2, std::vector<double>(in[0].size()));
  switch (mode) {
    case kStereo: expected = stereo; break;
    case kLeft: expected = {stereo[0], in[1]}; break;
    case kRight: expected = {in[0], stereo[1]}; break;
    case kMid: {
      // The mid part is rendered as a twin stereo pair and its left channel is taken. The
      // untouched side is added back to rebuild left and subtracted to rebuild right.
      const auto mid = Render(Shaping(kStereo), MidOf(in)).out[0];
      const auto side = SideOf(in)[0];
      for (size_t i = 0; i < mid.size(); ++i) {
        expected[0][i] = mid[i] + side[i];
        expected[1][i] = mid[i] - side[i];
      }
      break;
    }
    case kSide: {
      const auto side = Render(Shaping(kStereo), SideOf(in)).out[0];
      const auto mid = MidOf(in)[0];
      for (size_t i = 0; i < side.size(); ++i) {
        expected[0][i] = mid[i] + side[i];
        expected[1][i] = mid[i] - side[i];
      }
      break;
    }
  }
  // The mid and side sums round, hence the 1e-12 tolerance. The channel that left or right mode
  // leaves alone is held to exact equality below.
  EXPECT_LT(MaxAbsDifference(out, expected), 1e-12);
  if (mode == kLeft) {
    EXPECT_EQ(MaxAbsDifference(Mono(out[1]), Mono(in[1])), 0.0) << "right passes exactly";
  }
  if (mode == kRight) {
    EXPECT_EQ(MaxAbsDifference(Mono(out[0]), Mono(in[0])), 0.0) << "left passes exactly";
  }
}

// Monitoring plays the processed part itself, before it is decoded back to left and right.
TEST_P(ProcessingModeTest, MonitorPlaysTheProcessedPart) {
  const Mode mode = GetParam();
  const Signal in = HotStereo(6 * kBlock);
  const auto normal = Render(Shaping(mode), in).out;
  const auto monitored = Render(Shaping(mode) + Settings{{"Monitor mode", 1}}, in).out;
  Signal expected = normal;
  // Monitoring is built from the normal output. Left and right modes copy the processed channel to
  // both channels, and mid and side modes re-encode the decoded pair.
  for (size_t i = 0; i < in[0].size(); ++i) {
    const double l = normal[0][i], r = normal[1][i];
    switch (mode) {
      case kStereo: break;
      case kLeft: expected[1][i] = l; break;
      case kRight: expected[0][i] = r; break;
      case kMid: expected[0][i] = expected[1][i] = (l + r) / 2.0; break;
      case kSide: expected[0][i] = expected[1][i] = (l - r) / 2.0; break;
    }
  }
  EXPECT_LT(MaxAbsDifference(monitored, expected), 1e-12);
}

std::string ModeName(const ::testing::TestParamInfo<Mode>& mode) {
  constexpr const char* kNames[] = {"Stereo", "Left", "Right", "Mid", "Side"};
  // Indexed by the mode's value, so this table's order must match the enum.
  return kNames[mode.param];
}

INSTANTIATE_TEST_SUITE_P(Modes, ProcessingModeTest, ::testing::Values(kStereo, kLeft, kRight, kMid, kSide), ModeName);

} // namespace
} // namespace soundtest

namespace soundtest {
namespace {

// A mono bus sounds like the left channel of the same signal on both stereo channels.
TEST_F(SoundTest, MonoBusSoundsLikeEitherChannelOfTwinStereo) {
  const Signal stereo = HotStereo(6 * kBlock);
  const Settings settings = {{"Clip0 input volume", 9.0}, {"Finisher mode", 1}, {"DC Block mode", 1}, {"OS mode", 1}};
  // A Signal with one channel makes a mono bus. The twin feeds the same channel to both sides.
  const auto mono = Render(settings, Signal{stereo[0]});
  const auto twin = Render(settings, Signal{stereo[0], stereo[0]});
  ASSERT_EQ(mono.out.size(), 1u);
  EXPECT_EQ(mono.latency, twin.latency);
  // Only the twin's left channel is compared with the mono output.
  EXPECT_LT(MaxAbsDifference(mono.out, Signal{twin.out[0]}), 1e-12);
  EXPECT_GT(MaxAbsDifference(mono.out, Signal{stereo[0]}), 0.1) << "the stage shapes the signal";
}

} // namespace
} // namespace soundtest
