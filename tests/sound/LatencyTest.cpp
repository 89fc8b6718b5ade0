// Without oversampling a transparent setting has no latency and leaves an impulse untouched, bit
// for bit. The reported latency against the impulse delay at every factor, chain and rate is the
// latency sweep's (tests/sound-latency).

#include "SoundFixture.h"

namespace soundtest {
namespace {

constexpr int kImpulseAt = 6000;

class LatencyTest : public SoundTest {};

TEST_F(LatencyTest, WithoutOversamplingTheImpulsePassesUntouchedWithNoLatency) {
  Signal in(2, std::vector<double>(16384, 0.0));
  in[0][kImpulseAt] = 0.5;
  in[1][kImpulseAt] = -0.25;
  const auto r = Render(Transparent() + Settings{{"OS mode", 0.0}}, in);
  EXPECT_EQ(r.latency, 0);
  EXPECT_EQ(MaxAbsDifference(r.out, in), 0.0);
}

} // namespace
} // namespace soundtest
