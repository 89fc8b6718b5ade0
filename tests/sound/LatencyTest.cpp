// The latency the plug-in reports is the delay an impulse takes through it.

#include <cmath>

#include "SoundFixture.h"

namespace soundtest {
namespace {

constexpr int kImpulseAt = 6000;

size_t PeakIndex(const std::vector<double>& channel) {
  size_t at = 0;
  for (size_t i = 1; i < channel.size(); ++i)
    if (std::fabs(channel[i]) > std::fabs(channel[at])) at = i;
  return at;
}

class LatencyTest : public SoundTest, public ::testing::WithParamInterface<int> {};

TEST_P(LatencyTest, ReportedLatencyIsTheImpulseDelay) {
  const int osMode = GetParam();
  Signal in(2, std::vector<double>(16384, 0.0));
  in[0][kImpulseAt] = 0.5;
  in[1][kImpulseAt] = -0.25;
  const auto r = Render(Transparent() + Settings{{"OS mode", static_cast<double>(osMode)}}, in);
  if (osMode == 0) {
    EXPECT_EQ(r.latency, 0);
    EXPECT_EQ(MaxAbsDifference(r.out, in), 0.0) << "without oversampling the impulse passes untouched";
  } else {
    EXPECT_GT(r.latency, 0);
  }
  for (size_t c = 0; c < 2; ++c) {
    const size_t at = PeakIndex(r.out[c]);
    EXPECT_EQ(static_cast<int>(at) - kImpulseAt, r.latency) << "channel " << c;
    EXPECT_NEAR(r.out[c][at], in[c][kImpulseAt], 0.02 * std::fabs(in[c][kImpulseAt])) << "channel " << c;
  }
}

// Off, 2x, 4x and 8x.
INSTANTIATE_TEST_SUITE_P(OversamplingModes, LatencyTest, ::testing::Values(0, 1, 2, 3));

} // namespace
} // namespace soundtest
