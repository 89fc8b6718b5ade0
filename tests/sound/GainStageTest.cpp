// Input and output gain, dry/wet mix and unity gain around an unshaped stage.

#include <cmath>

#include "SoundFixture.h"

namespace soundtest {
namespace {

struct GainCase {
  double inputDb, outputDb, mixPct;
  bool unity;
};

// Converts dB to linear amplitude, 10^(dB/20): 6 dB gives about 1.995 and -12 dB about 0.251.
double FromDb(double db) { return std::pow(10.0, db / 20.0); }

class GainStageTest : public SoundTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GainStageTest, ScalesTheSignalAsTheGainsAndMixSay) {
  const auto c = GetParam();
  // A low amplitude of 0.1 keeps even +12 dB of input gain, about 0.4, well within range of the
  // unshaped stage.
  const Signal in = Sine(6 * kBlock, 0.1, 440.0);
  const auto out = Render(Transparent() + Settings{{"Clip0 input volume", c.inputDb},
                                                   {"Clip0 output volume", c.outputDb},
                                                   {"Clip0 mix", c.mixPct},
                                                   {"Clip0 unity gain", c.unity ? 1.0 : 0.0}},
                          in)
                       .out;
  const double w = c.mixPct / 100.0;
  // The mix blends the dry signal, weighted 1-w, with the input-gained wet signal, weighted w; for
  // example, 12 dB at 50 % gives 0.5 + 0.5·3.98 ≈ 2.49, and -6 dB of output then makes about 1.25.
  double factor = (1.0 - w) + w * FromDb(c.inputDb);
  // Unity gain divides out the input gain only when that gain is positive, so the -6 dB unity case
  // keeps its cut.
  if (c.unity && c.inputDb > 0.0) factor /= FromDb(c.inputDb);
  factor *= FromDb(c.outputDb);
  Signal expected = in;
  for (auto& channel : expected)
    for (double& v : channel) v *= factor;
  EXPECT_LT(MaxAbsDifference(out, expected), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, GainStageTest,
                         ::testing::Values(GainCase{0.0, 0.0, 100.0, false}, GainCase{6.0, 0.0, 100.0, false},
                                           GainCase{6.0, -3.0, 100.0, false}, GainCase{-12.0, 4.0, 100.0, false},
                                           GainCase{12.0, 0.0, 0.0, false}, GainCase{12.0, -6.0, 50.0, false},
                                           GainCase{6.0, 0.0, 100.0, true}, GainCase{6.0, 2.0, 30.0, true},
                                           GainCase{-6.0, 0.0, 100.0, true}));

} // namespace
} // namespace soundtest
