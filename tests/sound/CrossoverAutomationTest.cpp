// Host automation of the crossovers with the linear-phase chain on. In real time the kernels
// are designed off the audio thread and arrive a few blocks late; offline they change in the
// block the automation reaches, so two offline renders of the same automation are identical.
// Wherever the crossovers are, a transparent chain's bands sum to the input: moving them, swept
// or jumping every block, neither raises the output's peak nor steepens its steps.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "SoundFixture.h"

namespace soundtest {
namespace {

using Steinberg::kResultOk;
using Steinberg::PClassInfo2;
using Steinberg::Vst::ParameterInfo;

constexpr int kBlocks = 24;

class CrossoverAutomationTest : public SoundTest {
protected:
  // Renders HotStereo offline at 4x with the linear-phase chain, the first crossover moving every
  // third block.
  Signal RenderOffline(bool automate) {
    std::string error;
    PClassInfo2 classInfo;
    EXPECT_TRUE(module->FindAudioModule(classInfo));
    ferrolith::host::ManualRunLoop runLoop;
    ferrolith::host::HostApplication hostApp("Ferrolith Sound Test", &runLoop);
    auto plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &hostApp, error);
    // The low band muted: where the crossover sits is heard (the bands of a transparent chain
    // sum to the input wherever it sits).
    const Settings settings{{"Enable MB", 1.0},
                            {"MB linearphase mode", 1.0},
                            {"Clip1 mute", 1.0},
                            {"OS mode", 2.0},
                            {"OS offline mode", 0.0}};
    if (!plugin || !ferrolith::render::ApplyThroughState(*plugin, settings, error) ||
        !plugin->Start(kRate, kBlock, 2, true, true)) {
      ADD_FAILURE() << error;
      return {};
    }
    ParameterInfo crossover{};
    EXPECT_TRUE(plugin->FindParameter("MB co freq 1", crossover));
    const Signal in = HotStereo(kBlocks * kBlock);
    Signal out(2), inBlock(2), outBlock;
    for (int b = 0; b < kBlocks; ++b) {
      for (size_t c = 0; c < 2; ++c) inBlock[c].assign(in[c].begin() + b * kBlock, in[c].begin() + (b + 1) * kBlock);
      ferrolith::host::ParameterChangeList changes;
      if (automate && b % 3 == 1)
        changes.Add(crossover.id, 0, plugin->Controller()->plainParamToNormalized(crossover.id, 150.0 + 60.0 * b));
      EXPECT_EQ(plugin->Process(inBlock, outBlock, kBlock, changes.Empty() ? nullptr : &changes), kResultOk);
      runLoop.Fire();
      for (size_t c = 0; c < 2; ++c) out[c].insert(out[c].end(), outBlock[c].begin(), outBlock[c].end());
    }
    plugin->Stop();
    return out;
  }
};

TEST_F(CrossoverAutomationTest, OfflineRendersOfTheSameAutomationAreIdentical) {
  const Signal first = RenderOffline(true);
  const Signal second = RenderOffline(true);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(first[0].size(), static_cast<size_t>(kBlocks * kBlock));
  EXPECT_EQ(first, second);
  // The automation is heard: without it the render differs.
  EXPECT_GT(MaxAbsDifference(first, RenderOffline(false)), 1e-3);
}

enum class Move { kNone, kSwept, kRandom };

struct MovingCase {
  int osIndex; // "OS mode": 3 is 8x, 6 is 64x, 8 is 256x
  int block;
  double seconds; // measured, after the split has filled
};

std::string Name(const MovingCase& c) { return "os" + std::to_string(c.osIndex) + "_block" + std::to_string(c.block); }

// The largest magnitude and the largest step from one sample to the next.
struct Shape {
  double peak = 0.0;
  double step = 0.0;
};

Shape ShapeOf(const Signal& signal, size_t from) {
  Shape shape;
  for (const auto& channel : signal)
    for (size_t i = std::max<size_t>(from, 1); i < channel.size(); ++i) {
      shape.peak = std::max(shape.peak, std::fabs(channel[i]));
      shape.step = std::max(shape.step, std::fabs(channel[i] - channel[i - 1]));
    }
  return shape;
}

// Sines at 110 Hz, 2.5 kHz and 9 kHz, falling in level, alike on both channels, peaking at 0.70.
Signal ThreeSines(int frames) {
  Signal s(2, std::vector<double>(static_cast<size_t>(frames)));
  for (size_t i = 0; i < s[0].size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[0][i] = s[1][i] = 0.5 * std::sin(2.0 * std::numbers::pi * 110.0 * t) +
                        0.3 * std::sin(2.0 * std::numbers::pi * 2500.0 * t) +
                        0.2 * std::sin(2.0 * std::numbers::pi * 9000.0 * t);
  }
  const double peak = ShapeOf(s, 0).peak;
  for (auto& channel : s)
    for (double& v : channel) v *= 0.70 / peak;
  return s;
}

class MovingCrossoverTest : public SoundTest, public ::testing::WithParamInterface<MovingCase> {
protected:
  // Renders `in` in real time (unpaced) through the linear-phase split at the case's factor and
  // block, both crossovers moved at the start of every block as `move` says.
  Signal RenderMoving(const Signal& in, Move move) {
    const MovingCase& c = GetParam();
    std::string error;
    PClassInfo2 classInfo;
    EXPECT_TRUE(module->FindAudioModule(classInfo));
    ferrolith::host::ManualRunLoop runLoop;
    ferrolith::host::HostApplication hostApp("Ferrolith Sound Test", &runLoop);
    auto plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &hostApp, error);
    const Settings settings{{"Enable MB", 1.0},
                            {"MB linearphase mode", 1.0},
                            {"OS mode", static_cast<double>(c.osIndex)}};
    if (!plugin || !ferrolith::render::ApplyThroughState(*plugin, settings, error) ||
        !plugin->Start(kRate, c.block, 2, true, false)) {
      ADD_FAILURE() << error;
      return {};
    }
    ParameterInfo first{}, second{};
    EXPECT_TRUE(plugin->FindParameter("MB co freq 1", first));
    EXPECT_TRUE(plugin->FindParameter("MB co freq 2", second));
    std::minstd_rand random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int blocks = static_cast<int>(in[0].size()) / c.block;
    Signal out(2), inBlock(2), outBlock;
    for (int b = 0; b < blocks; ++b) {
      for (size_t ch = 0; ch < 2; ++ch)
        inBlock[ch].assign(in[ch].begin() + b * c.block, in[ch].begin() + (b + 1) * c.block);
      // Swept: up and down an octave and more, a cycle over the render; random: anywhere from
      // 40 Hz to 1 kHz and from 1.5 to 15 kHz.
      const double along = static_cast<double>(b) / blocks;
      const double sweep = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * along);
      const double f1 = move == Move::kSwept ? 150.0 * std::pow(3.0, sweep) : 40.0 * std::pow(25.0, unit(random));
      const double f2 = move == Move::kSwept ? 3000.0 * std::pow(3.0, sweep) : 1500.0 * std::pow(10.0, unit(random));
      ferrolith::host::ParameterChangeList changes;
      if (move != Move::kNone) {
        changes.Add(first.id, 0, plugin->Controller()->plainParamToNormalized(first.id, f1));
        changes.Add(second.id, 0, plugin->Controller()->plainParamToNormalized(second.id, f2));
      }
      EXPECT_EQ(plugin->Process(inBlock, outBlock, c.block, changes.Empty() ? nullptr : &changes), kResultOk);
      runLoop.Fire();
      for (size_t ch = 0; ch < 2; ++ch) out[ch].insert(out[ch].end(), outBlock[ch].begin(), outBlock[ch].end());
    }
    plugin->Stop();
    return out;
  }
};

// The goal is what the IIR split meets: peaks within 5 % of the still split's, steps within 10 %
// of the input's. Before kernel changes were faded and kept whole across the bands, a change
// every block gave peaks up to 1.3 times the still split's at 8x. Each render prints its peak
// and largest step.
TEST_P(MovingCrossoverTest, BandsStillSumToTheInput) {
  const MovingCase& c = GetParam();
  const int settle = static_cast<int>(0.15 * kRate); // the split's delay, and its first blocks
  const int frames = (settle + static_cast<int>(c.seconds * kRate)) / c.block * c.block;
  const Signal in = ThreeSines(frames);
  const Shape input = ShapeOf(in, 0);
  const Shape still = ShapeOf(RenderMoving(in, Move::kNone), static_cast<size_t>(settle));
  for (const Move move : {Move::kSwept, Move::kRandom}) {
    const Shape moving = ShapeOf(RenderMoving(in, move), static_cast<size_t>(settle));
    const char* name = move == Move::kSwept ? "swept" : "random every block";
    std::printf("[ shape    ] %s: input %.3f / %.3f, still %.3f / %.3f, %s %.3f / %.3f\n", Name(c).c_str(), input.peak,
                input.step, still.peak, still.step, name, moving.peak, moving.step);
    EXPECT_NEAR(moving.peak, still.peak, 0.05 * still.peak) << name;
    EXPECT_LE(moving.step, 1.10 * input.step) << name;
  }
}

// 64x and 256x render several times slower than real time: shorter renders there.
INSTANTIATE_TEST_SUITE_P(Factors, MovingCrossoverTest,
                         ::testing::Values(MovingCase{3, 64, 1.5}, MovingCase{3, 512, 1.5}, MovingCase{6, 64, 0.8},
                                           MovingCase{6, 512, 0.8}, MovingCase{8, 64, 0.5}, MovingCase{8, 512, 0.5}),
                         [](const auto& test) { return Name(test.param); });

} // namespace
} // namespace soundtest
