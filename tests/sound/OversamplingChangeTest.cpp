// "OS mode" changed by a state restore while the host plays: the whole plug-in fades the old
// factor out and the new one in without a step, and the latency it then reports is the delay an
// impulse takes. Offline, "OS offline mode" rules the same way.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "SoundFixture.h"

namespace soundtest {
namespace {

using Steinberg::kResultOk;
using Steinberg::PClassInfo2;

constexpr double kAmplitude = 0.25;
constexpr double kToneHz = 100.0;
constexpr int kSpanBlocks = 24;

struct ChangeCase {
  const char* name;
  int multiBand;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class OversamplingChangeTest : public SoundTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
  // Every stage passes the signal (dry mix); low crossovers keep the IIR split's all-pass from
  // moving an impulse's peak.
  static Settings Passing(int multiBand) {
    Settings s{{"Enable MB", static_cast<double>(multiBand)}, {"MB co freq 1", 20.0}, {"MB co freq 2", 40.0}};
    for (int stage = 0; stage < 4; ++stage) s.push_back({"Clip" + std::to_string(stage) + " mix", 0.0});
    return s;
  }

  bool Open(const Settings& settings, bool offline) {
    std::string error;
    PClassInfo2 classInfo;
    EXPECT_TRUE(module->FindAudioModule(classInfo));
    plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &hostApp, error);
    if (!plugin || !ferrolith::render::ApplyThroughState(*plugin, settings, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return plugin->Start(kRate, kBlock, 2, true, offline);
  }

  // A state restore while the host plays.
  void Restore(const Settings& settings) {
    std::string error;
    ASSERT_TRUE(ferrolith::render::ApplyThroughState(*plugin, settings, error)) << error;
  }

  // Plays blocks of a continuing tone (or silence with an impulse at `impulseAt`), one idle
  // tick after each block, and returns the left output.
  std::vector<double> Play(int blocks, int impulseAt = -1) {
    std::vector<double> left;
    Signal in(2, std::vector<double>(kBlock)), out;
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < kBlock; ++i, ++time) {
        const double t = static_cast<double>(time) / kRate;
        const double x = impulseAt >= 0 ? (b * kBlock + i == impulseAt ? kAmplitude : 0.0)
                                        : kAmplitude * std::sin(2.0 * std::numbers::pi * kToneHz * t);
        in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] = x;
      }
      EXPECT_EQ(plugin->Process(in, out, kBlock), kResultOk);
      runLoop.Fire();
      left.insert(left.end(), out[0].begin(), out[0].end());
    }
    return left;
  }

  int ReportedLatency() const { return static_cast<int>(plugin->Processor()->getLatencySamples()); }

  // Plays on after a change of factor: first as many blocks as the plug-in's worker needs to
  // prepare the new factor while the old one plays (a host's blocks come in real time, so each
  // waits a little here), until the latency the host reads moves; then `blocks` more.
  std::vector<double> PlayThroughChange(int blocks, int oldLatency) {
    std::vector<double> left;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ReportedLatency() == oldLatency && std::chrono::steady_clock::now() < deadline) {
      const std::vector<double> block = Play(1);
      left.insert(left.end(), block.begin(), block.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<double> rest = Play(blocks);
    left.insert(left.end(), rest.begin(), rest.end());
    return left;
  }

  // The delay of an impulse played after the tone has died away.
  int ImpulseDelay() {
    const int impulseAt = 4 * kBlock;
    const std::vector<double> out = Play(kSpanBlocks, impulseAt);
    const auto peak = std::max_element(out.begin() + impulseAt, out.end(),
                                       [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    return static_cast<int>(peak - out.begin()) - impulseAt;
  }

  ferrolith::host::ManualRunLoop runLoop;
  ferrolith::host::HostApplication hostApp{"Ferrolith Sound Test", &runLoop};
  std::unique_ptr<ferrolith::host::HostedPlugin> plugin;
  long time = 0;
};

// No step beyond what the tone's slope and a 5 ms fade allow.
void ExpectSmooth(const std::vector<double>& out, double& previous) {
  const double allowed = kAmplitude * 2.0 * std::numbers::pi * kToneHz / kRate + 1.0 / (0.005 * kRate);
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
    ASSERT_LE(std::fabs(out[i] - previous), allowed) << "sample " << i;
    previous = out[i];
  }
}

int LongestQuietRun(const std::vector<double>& out) {
  int longest = 0;
  int run = 0;
  for (double v : out) {
    run = std::fabs(v) < 0.02 * kAmplitude ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

double TailPeak(const std::vector<double>& out) {
  double peak = 0.0;
  for (size_t i = out.size() - 8 * kBlock; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
  return peak;
}

// 1x -> 4x -> 256x -> Off while a steady tone plays.
TEST_P(OversamplingChangeTest, ChangesWhilePlayingFadeWithoutAStepAndReportTheNewLatency) {
  const ChangeCase& c = GetParam();
  ASSERT_TRUE(Open(Passing(c.multiBand) + Settings{{"OS mode", 0.0}}, false));
  std::vector<double> out = Play(kSpanBlocks);
  ASSERT_GT(TailPeak(out), 0.95 * kAmplitude);
  double previous = out.back();
  for (const int osIndex : {2, 8, 0}) {
    SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(1 << osIndex) + "x");
    const int oldLatency = ReportedLatency();
    Restore({{"OS mode", static_cast<double>(osIndex)}});
    out = PlayThroughChange(kSpanBlocks, oldLatency);
    ExpectSmooth(out, previous);
    EXPECT_GE(LongestQuietRun(out), 16) << "the output fades to silence";
    EXPECT_GT(TailPeak(out), 0.95 * kAmplitude) << "and back to the tone";

    const int latency = ReportedLatency();
    if (osIndex == 0) EXPECT_EQ(latency, 0);
    else EXPECT_GT(latency, 0);
    EXPECT_EQ(ImpulseDelay(), latency);
    // The tone starts again with a step of its own; it has passed before the next change.
    previous = Play(kSpanBlocks).back();
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, OversamplingChangeTest,
                         ::testing::Values(ChangeCase{"SingleBand", 0}, ChangeCase{"MultiBandIIR", 1}),
                         [](const ::testing::TestParamInfo<ChangeCase>& param) {
                           return std::string(param.param.name);
                         });

// Offline the "OS offline mode" decides unless it is "1:1": a change of "OS mode" leaves the
// render alone, a change of the offline choice fades over to it.
TEST_F(OversamplingChangeTest, OfflineTheOfflineChoiceRules) {
  ASSERT_TRUE(Open(Passing(0) + Settings{{"OS mode", 0.0}, {"OS offline mode", 3.0}}, true)); // 4x
  const int latency4x = ReportedLatency();
  EXPECT_GT(latency4x, 0);
  std::vector<double> out = Play(kSpanBlocks);
  double previous = out.back();

  Restore({{"OS mode", 8.0}});
  out = Play(kSpanBlocks);
  ExpectSmooth(out, previous);
  EXPECT_LT(LongestQuietRun(out), 8) << "nothing fades";
  EXPECT_EQ(ReportedLatency(), latency4x);

  Restore({{"OS offline mode", 1.0}}); // Off
  out = Play(kSpanBlocks);
  ExpectSmooth(out, previous);
  EXPECT_GE(LongestQuietRun(out), 16);
  EXPECT_EQ(ReportedLatency(), 0);
  EXPECT_EQ(ImpulseDelay(), 0);
}

} // namespace
} // namespace soundtest
