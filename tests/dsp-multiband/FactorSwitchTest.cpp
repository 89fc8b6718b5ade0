// Changes of oversampling factor while the engine plays: a block that asks for another factor has
// it prepared by the factor worker while the old one plays on; then the old factor fades out, the
// new one starts from a clean state and fades in, the latency follows at the switch, and the audio
// thread allocates nothing on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "ClipCurve.h"
#include "ProcessingEngine.h"
#include "SignalAnalysis.h"

using namespace ferrolith;

namespace {

using analysis::LongestQuietRun;
using analysis::PeakOf;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 0.5;
constexpr double kToneHz = 100.0;
// Long enough for the fade out, the linear-phase split's delay and the fade in.
constexpr int kSpanBlocks = 100;

struct ChainSetup {
  const char* name;
  int enableMultiBand;
  int linearPhase;
  int bypass;
  std::vector<int> osIndices; // visited in turn, starting from Off
};

void PrintTo(const ChainSetup& c, std::ostream* os) { *os << c.name; }

// Waits (as a host's audio thread would go on calling) until `done` holds; false after 120 s
// (a sanitized build prepares 256x slowly).
bool AwaitWorker(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// 1x -> 4x -> 256x -> Off; the linear-phase split's cost grows with the factor, so it visits
// lower factors.
const ChainSetup kChains[] = {
    {"SingleBand", 0, 0, 0, {2, 8, 0}},
    {"MultiBandIIR", 1, 0, 0, {2, 8, 0}},
    {"MultiBandLinearPhase", 1, 1, 0, {2, 3, 0}},
    {"SingleBandBypassed", 0, 0, 1, {2, 8, 0}},
};

class FactorSwitchBase : public ::testing::Test {
protected:
  void Apply(const ChainSetup& chain) {
    settings.clipStage[0].mode = kCurveHardClip;
    for (int k = 1; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].mode = kCurveHardClip;
    settings.enableMultiBand = chain.enableMultiBand;
    settings.mbLinearPhaseMode = chain.linearPhase;
    settings.bypassMode = chain.bypass;
  }

  static EngineSetup Setup(int osIndex) {
    EngineSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlockSize = kBlock;
    setup.osIndex = osIndex;
    return setup;
  }

  void Prepare(int osIndex) {
    engine.SeedDriftGenerator(1);
    engine.Prepare(Setup(osIndex), settings);
  }

  // The latency an engine prepared afresh for the factor reports.
  int FreshLatency(int osIndex) const {
    ProcessingEngine fresh;
    fresh.Prepare(Setup(osIndex), settings);
    return fresh.LatencySamples();
  }

  // Processes blocks of the input from `position` on and returns the left output. With
  // `awaitFactor` the first block asks for another factor, and the next waits until the factor
  // worker has prepared it.
  std::vector<double> Run(const std::vector<double>& input, int frames, bool awaitFactor = false) {
    std::vector<double> left(static_cast<std::size_t>(frames));
    std::vector<double> right(static_cast<std::size_t>(frames));
    const uint32_t designs = engine.FactorPreparer().DesignsFinished();
    for (int start = 0; start < frames; start += kBlock) {
      const auto s = static_cast<std::size_t>(start);
      const double* in[2] = {input.data() + position + s, input.data() + position + s};
      double* out[2] = {left.data() + s, right.data() + s};
      engine.Process(in, out, 2, 2, kBlock, settings, context);
      if (awaitFactor && start == 0) {
        EXPECT_TRUE(AwaitWorker([&] { return engine.FactorPreparer().DesignsFinished() > designs; }));
      }
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
      EXPECT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "sample " << i;
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) break;
    }
    position += static_cast<std::size_t>(frames);
    return left;
  }

  // Plays a span with an impulse in it and returns where its peak comes out, relative to it.
  int ImpulseDelay(double& peakValue) {
    const int impulseAt = 16 * kBlock;
    const int span = kSpanBlocks * kBlock;
    std::vector<double> input(position + static_cast<std::size_t>(span), 0.0);
    input[position + static_cast<std::size_t>(impulseAt)] = 0.5;
    const std::vector<double> out = Run(input, span);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
    }
    peakValue = out[peak];
    return static_cast<int>(peak) - impulseAt;
  }

  GlobalSettings settings;
  BlockContext context;
  ProcessingEngine engine;
  std::size_t position = 0;
};

class FactorSwitchTest : public FactorSwitchBase, public ::testing::WithParamInterface<ChainSetup> {};

std::vector<double> Tone(int frames) {
  std::vector<double> x(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = kAmplitude * std::sin(2 * kPi * kToneHz * static_cast<double>(i) / kRate);
  return x;
}

// A steady tone plays while the factor changes: no sample steps further than the tone's slope
// plus a 5 ms fade allows, the output dips to silence and comes back to the tone's level, and
// the engine then runs the new factor with its latency.
TEST_P(FactorSwitchTest, ASteadyToneFadesOutAndBackInAtEveryChange) {
  const ChainSetup& chain = GetParam();
  Apply(chain);
  Prepare(0);
  const double toneSlope = kAmplitude * 2 * kPi * kToneHz / kRate;
  const double fadeSlope = 1.0 / (0.005 * kRate);
  const double allowed = toneSlope + fadeSlope;
  const int span = kSpanBlocks * kBlock;
  const std::vector<double> tone = Tone(span * static_cast<int>(chain.osIndices.size() + 1));

  std::vector<double> out = Run(tone, span);
  double previous = out.back();
  ASSERT_GT(PeakOf(out, out.size() / 2, out.size()), 0.9 * kAmplitude);
  for (const int osIndex : chain.osIndices) {
    SCOPED_TRACE(std::string(chain.name) + " to " + std::to_string(1 << osIndex) + "x");
    context.osIndex = osIndex;
    out = Run(tone, span, true);
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_LE(std::fabs(out[i] - previous), allowed) << "sample " << i;
      previous = out[i];
    }
    EXPECT_GE(LongestQuietRun(out, 0.02 * kAmplitude), 16) << "the output fades to silence";
    EXPECT_GT(PeakOf(out, out.size() - 20 * kBlock, out.size()), 0.9 * kAmplitude) << "and back to the tone";

    EXPECT_TRUE(engine.CollectOversamplingChange());
    EXPECT_FALSE(engine.CollectOversamplingChange());
    EXPECT_EQ(engine.OversamplingFactor(), 1 << osIndex);
    EXPECT_EQ(engine.LatencySamples(), FreshLatency(osIndex));
  }
}

// After a switch an impulse comes out exactly the newly reported latency later, on the
// processed path and on the bypassed dry path alike. Not for the IIR split, whose all-pass
// spreads the impulse around its peak.
class FactorSwitchDelayTest : public FactorSwitchBase, public ::testing::WithParamInterface<ChainSetup> {};

TEST_P(FactorSwitchDelayTest, AfterASwitchTheImpulseDelayIsTheReportedLatency) {
  const ChainSetup& chain = GetParam();
  Apply(chain);
  settings.clipStage[0].ceilingP_dBFS = 6.0;
  Prepare(0);
  for (const int osIndex : chain.osIndices) {
    SCOPED_TRACE(std::string(chain.name) + " to " + std::to_string(1 << osIndex) + "x");
    context.osIndex = osIndex;
    Run(std::vector<double>(position + 16 * kBlock, 0.0), 16 * kBlock, true);
    double peak = 0.0;
    const int delay = ImpulseDelay(peak);
    ASSERT_TRUE(engine.CollectOversamplingChange());
    EXPECT_EQ(delay, engine.LatencySamples());
    EXPECT_NEAR(peak, 0.5, 0.02);
  }
}

// A preset may turn the linear-phase split on after it changed the factor: the factor prepared
// for the IIR chain still serves, the split's kernels follow through the kernel worker, and once
// they are in the split plays with the new latency.
TEST_F(FactorSwitchBase, AChainChangeWhileTheFactorIsPreparedEndsInTheSplitAtTheNewFactor) {
  Apply(kChains[1]); // multiband IIR
  for (int k = 1; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].ceilingP_dBFS = 6.0;
  Prepare(0);
  context.osIndex = 3;
  const std::vector<double> silence(64 * kBlock, 0.0);
  Run(silence, kBlock);
  settings.mbLinearPhaseMode = 1;
  ASSERT_TRUE(AwaitWorker([&] {
    position = 0;
    Run(silence, kBlock);
    return engine.OversamplingFactor() == 8 && engine.LatencySamples() == engine.LatencyFor(settings) &&
           engine.LinearPhase().Matches(settings.mbFilterSlope, settings.mb0CrossOverFreq, settings.mb1CrossOverFreq);
  }));
  position = 0;
  Run(silence, 20 * kBlock); // the fades
  position = 0;
  double peak = 0.0;
  const int delay = ImpulseDelay(peak);
  EXPECT_TRUE(engine.CollectOversamplingChange());
  EXPECT_EQ(engine.LatencySamples(), FreshLatency(3));
  EXPECT_EQ(delay, engine.LatencySamples());
  EXPECT_NEAR(peak, 0.5, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Chains, FactorSwitchTest, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<ChainSetup>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Chains, FactorSwitchDelayTest, ::testing::Values(kChains[0], kChains[2], kChains[3]),
                         [](const ::testing::TestParamInfo<ChainSetup>& param) {
                           return std::string(param.param.name);
                         });

// The whole switch runs in Process: fading, swapping in the spare crossover, re-timing the
// stages and meters, clearing filters, resamplers and the dry path. None of it allocates.
TEST(FactorSwitchAllocationTest, TheAudioThreadAllocatesNothingWhileSwitching) {
  for (const int linearPhase : {0, 1}) {
    GlobalSettings settings;
    settings.enableMultiBand = 1;
    settings.mbLinearPhaseMode = linearPhase;
    BlockContext context;
    ProcessingEngine engine;
    EngineSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlockSize = kBlock;
    engine.Prepare(setup, settings);
    const std::vector<double> tone = Tone(kBlock);
    std::array<double, kBlock> left{};
    std::array<double, kBlock> right{};
    const double* in[2] = {tone.data(), tone.data()};
    double* out[2] = {left.data(), right.data()};
    for (const int osIndex : linearPhase == 1 ? std::vector<int>{2, 3, 0} : std::vector<int>{2, 8, 0}) {
      context.osIndex = osIndex;
      const uint32_t designs = engine.FactorPreparer().DesignsFinished();
      allocations::Scope audio;
      engine.Process(in, out, 2, 2, kBlock, settings, context);
      EXPECT_TRUE(AwaitWorker([&] { return engine.FactorPreparer().DesignsFinished() > designs; }));
      for (int block = 0; block < 12; ++block) engine.Process(in, out, 2, 2, kBlock, settings, context);
      EXPECT_EQ(audio.Made(), 0u) << "linear phase " << linearPhase << " to " << (1 << osIndex) << "x";
      EXPECT_EQ(engine.OversamplingFactor(), 1 << osIndex);
      EXPECT_TRUE(engine.CollectOversamplingChange());
    }
  }
}

// A factor asked for and not switched to yet can be replaced or taken back; Prepare sets the
// factor itself.
TEST(FactorSwitchRequestTest, PendingChangesAreReplacedTakenBackOrOverriddenByPrepare) {
  GlobalSettings settings;
  BlockContext context;
  ProcessingEngine engine;
  EngineSetup setup;
  setup.sampleRate = kRate;
  setup.maxBlockSize = kBlock;
  engine.Prepare(setup, settings);
  const std::vector<double> tone = Tone(kBlock);
  std::array<double, kBlock> left{};
  std::array<double, kBlock> right{};
  const double* in[2] = {tone.data(), tone.data()};
  double* out[2] = {left.data(), right.data()};
  auto run = [&](int blocks) {
    for (int block = 0; block < blocks; ++block) engine.Process(in, out, 2, 2, kBlock, settings, context);
  };
  auto awaitFactor = [&](int factor) {
    EXPECT_TRUE(AwaitWorker([&] {
      run(1);
      return engine.OversamplingFactor() == factor;
    }));
  };

  // Replaced while the worker prepares it: the switch goes to the last factor asked for.
  context.osIndex = 2;
  run(1);
  context.osIndex = 4;
  awaitFactor(16);
  run(12);
  EXPECT_TRUE(engine.CollectOversamplingChange());

  // Taken back while the output fades: the factor stays and the output returns to full level.
  const uint32_t designs = engine.FactorPreparer().DesignsFinished();
  context.osIndex = 3;
  run(1);
  EXPECT_TRUE(AwaitWorker([&] { return engine.FactorPreparer().DesignsFinished() > designs; }));
  run(1); // takes the prepared factor and starts the fade
  context.osIndex = 4;
  run(12);
  EXPECT_EQ(engine.OversamplingFactor(), 16);
  EXPECT_FALSE(engine.CollectOversamplingChange());
  EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.2) << "the tone is heard again";

  // Prepare sets the factor itself; a change asked for before is not carried out.
  context.osIndex = 1;
  run(1);
  setup.osIndex = 0;
  engine.Prepare(setup, settings);
  context.osIndex = 0;
  run(12);
  EXPECT_EQ(engine.OversamplingFactor(), 1);
  EXPECT_FALSE(engine.CollectOversamplingChange());
}

// The factor changes while another thread processes without pause: each change is carried out,
// and neither thread waits for the other.
TEST(FactorSwitchRequestTest, ChangesWhileAnotherThreadProcesses) {
  GlobalSettings settings;
  settings.enableMultiBand = 1;
  settings.mbLinearPhaseMode = 1;
  ProcessingEngine engine;
  EngineSetup setup;
  setup.sampleRate = kRate;
  setup.maxBlockSize = kBlock;
  engine.Prepare(setup, settings);
  auto latencyAt = [&](int osIndex) {
    ProcessingEngine fresh;
    setup.osIndex = osIndex;
    fresh.Prepare(setup, settings);
    return fresh.LatencySamples();
  };

  std::atomic<int> wanted{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    const std::vector<double> tone = Tone(kBlock);
    std::array<double, kBlock> left{};
    std::array<double, kBlock> right{};
    const double* in[2] = {tone.data(), tone.data()};
    double* out[2] = {left.data(), right.data()};
    BlockContext context;
    while (!stop.load()) {
      context.osIndex = wanted.load();
      engine.Process(in, out, 2, 2, kBlock, settings, context);
      for (int i = 0; i < kBlock; ++i) {
        if (!std::isfinite(left[static_cast<std::size_t>(i)])) finite = false;
      }
    }
  });
  for (const int osIndex : {1, 3, 0, 2, 1, 2, 0}) {
    const int latency = latencyAt(osIndex);
    wanted = osIndex;
    EXPECT_TRUE(AwaitWorker([&] { return engine.LatencySamples() == latency; })) << (1 << osIndex) << "x";
  }
  // Quick changes that replace one another.
  for (const int osIndex : {3, 1, 2, 3}) wanted = osIndex;
  const int latency = latencyAt(3);
  EXPECT_TRUE(AwaitWorker([&] { return engine.LatencySamples() == latency; }));
  stop = true;
  audio.join();
  engine.CollectOversamplingChange();
  EXPECT_EQ(engine.OversamplingFactor(), 8);
  EXPECT_TRUE(finite.load());
}

// However fast, slow or irregularly a host delivers real-time blocks (rendering ahead, catching
// up, or at real-time pace), a switch whose preparation takes long is heard after a bounded
// stretch of audio: the old sound plays on for at most kFactorWaitSeconds, then the block waits
// for the worker and the fade to the new sound begins. The same bound holds for every switch the
// factor worker prepares: a new factor, and the linear-phase split coming into use.
struct SwitchBoundCase {
  const char* name;
  void (*before)(GlobalSettings&, BlockContext&);
  void (*after)(GlobalSettings&, BlockContext&);
  bool paced; // blocks at real-time pace; otherwise as fast as the engine takes them
};

void PrintTo(const SwitchBoundCase& c, std::ostream* os) { *os << c.name; }

void SingleBandOff(GlobalSettings& settings, BlockContext& context) {
  settings.enableMultiBand = 0;
  context.osIndex = 0;
}
void TwoTimes(GlobalSettings&, BlockContext& context) { context.osIndex = 1; }
void LinearPhaseSelected(GlobalSettings& settings, BlockContext& context) {
  settings.enableMultiBand = 0;
  settings.mbLinearPhaseMode = 1;
  context.osIndex = 1;
}
void MultiBandOn(GlobalSettings& settings, BlockContext&) { settings.enableMultiBand = 1; }
void MultiBandIIR(GlobalSettings& settings, BlockContext& context) {
  settings.enableMultiBand = 1;
  settings.mbLinearPhaseMode = 0;
  context.osIndex = 1;
}
void LinearPhaseOn(GlobalSettings& settings, BlockContext&) { settings.mbLinearPhaseMode = 1; }

const SwitchBoundCase kSwitchBoundCases[] = {
    {"FactorUnpaced", SingleBandOff, TwoTimes, false},
    {"FactorPaced", SingleBandOff, TwoTimes, true},
    {"MultiBandOnWithLinearPhaseUnpaced", LinearPhaseSelected, MultiBandOn, false},
    {"MultiBandOnWithLinearPhasePaced", LinearPhaseSelected, MultiBandOn, true},
    {"LinearPhaseOnUnpaced", MultiBandIIR, LinearPhaseOn, false},
    {"LinearPhaseOnPaced", MultiBandIIR, LinearPhaseOn, true},
};

class SwitchBoundTest : public ::testing::TestWithParam<SwitchBoundCase> {};

TEST_P(SwitchBoundTest, ASlowPreparationIsHeardAfterABoundedStretchOfAudio) {
  const SwitchBoundCase& c = GetParam();
  constexpr int kMaxBlock = 512;
  GlobalSettings settings;
  BlockContext context;
  c.before(settings, context);
  ProcessingEngine engine;
  EngineSetup setup;
  setup.sampleRate = kRate;
  setup.maxBlockSize = kMaxBlock;
  setup.osIndex = context.osIndex;
  engine.Prepare(setup, settings);
  // Preparations far slower than a block (a loaded machine, a high factor).
  auto slow = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
  engine.SetFactorDesignHook(slow);
  engine.SetKernelDesignHook(slow);
  const std::vector<double> tone = Tone(kMaxBlock);
  std::array<double, kMaxBlock> left{};
  std::array<double, kMaxBlock> right{};
  const double* in[2] = {tone.data(), tone.data()};
  double* out[2] = {left.data(), right.data()};

  c.after(settings, context);
  const int32_t factor = engine.SupportedFactor(context.osIndex);
  const ProcessingEngine::Chain chain = ProcessingEngine::ChainOf(settings);
  auto heard = [&] {
    return engine.OversamplingFactor() == factor && engine.ActiveChain() == chain &&
           engine.LatencySamples() == engine.LatencyFor(settings);
  };
  // Whatever the pace: what the old sound may play on, the block that overshoots it, the fade
  // and the block the switch falls in.
  const auto waitFrames = static_cast<int64_t>(ProcessingEngine::kFactorWaitSeconds * kRate);
  const int64_t bound = waitFrames + 2 * kMaxBlock + static_cast<int64_t>(0.005 * kRate) + 1;
  const auto start = std::chrono::steady_clock::now();
  int64_t played = 0;
  for (int block = 0; !heard(); ++block) {
    const int frames = 1 + (block * 7919) % kMaxBlock; // irregular sizes, 1 to 512
    if (c.paced)
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(static_cast<double>(played) / kRate)));
    engine.Process(in, out, 2, 2, frames, settings, context);
    played += frames;
    ASSERT_LE(played, bound) << "the change was not heard after " << played << " frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchBoundTest, ::testing::ValuesIn(kSwitchBoundCases),
                         [](const ::testing::TestParamInfo<SwitchBoundCase>& param) {
                           return std::string(param.param.name);
                         });

} // namespace
