// A host's stop (the engine's Restart alone) builds nothing on the host's thread: a linear-phase
// split asked for while processing ran or was stopped, or kernels for a crossover moved
// meanwhile, are left to the workers once blocks run again, the chain in force playing on with
// its own latency until then. An activation (UpdateLatencyAndCrossover, then Restart) builds
// them at once.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "ProcessingEngine.h"
#include "ToneEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
using Chain = ProcessingEngine::Chain;

GlobalSettings Chains(int32_t enableMultiBand, int32_t linearPhase) {
  GlobalSettings settings;
  settings.enableMultiBand = enableMultiBand;
  settings.mbLinearPhaseMode = linearPhase;
  return settings;
}

struct Playing : ToneEngine<kBlock> {
  Playing(int32_t osIndex, int32_t enableMultiBand, int32_t linearPhase)
      : ToneEngine(kRate, osIndex, Chains(enableMultiBand, linearPhase)) {
    context.osIndex = osIndex;
  }
  // Real-time blocks until `done` holds (true) or 20 s have passed (false).
  bool PlayUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Block();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST(StopAndStart, AStopLeavesTheSplitToTheWorkerAndTheChainInForcePlaysOn) {
  const struct {
    const char* name;
    int32_t osIndex;
    int32_t enableMultiBand;
    Chain chain;
  } cases[] = {
      {"single band at 1x", 0, 0, Chain::kSingleBand},
      {"IIR split at 4x", 2, 1, Chain::kMultiBandIIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Playing p(c.osIndex, c.enableMultiBand, 0);
    for (int b = 0; b < 3; ++b) p.Block();
    const int32_t latency = p.engine.LatencySamples();
    p.settings.enableMultiBand = 1;
    p.settings.mbLinearPhaseMode = 1;
    p.Block(); // asked for while playing: the worker has it under way or done, unadopted
    p.engine.Restart(p.settings);
    if (p.engine.ActiveChain() == Chain::kMultiBandLinearPhase) {
      // The worker was done before the stop (the split takes milliseconds here): what it made
      // for this set-up plays, with its latency.
      EXPECT_EQ(p.engine.LatencySamples(), latency + LinearPhaseCrossover::kLatencySamples);
      continue;
    }
    EXPECT_EQ(p.engine.ActiveChain(), c.chain);
    EXPECT_EQ(p.engine.LatencySamples(), latency) << "the dry path delayed as the chain that plays";
    EXPECT_FALSE(p.engine.LinearPhase().HasKernels());

    ASSERT_TRUE(p.PlayUntil([&] { return p.engine.ActiveChain() == Chain::kMultiBandLinearPhase; }));
    EXPECT_EQ(p.engine.LatencySamples(), latency + LinearPhaseCrossover::kLatencySamples);
  }
}

TEST(StopAndStart, AStopLeavesMovedKernelsToTheKernelWorker) {
  Playing p(0, 1, 1);
  for (int b = 0; b < 3; ++b) p.Block();
  const double moved = p.settings.mb0CrossOverFreq * 1.5;
  p.settings.mb0CrossOverFreq = moved;
  p.engine.Restart(p.settings);
  EXPECT_EQ(p.engine.ActiveChain(), Chain::kMultiBandLinearPhase) << "the old kernels play on";
  EXPECT_FALSE(p.engine.LinearPhase().Matches(p.settings.mbFilterSlope, moved, p.settings.mb1CrossOverFreq));
  EXPECT_TRUE(p.PlayUntil(
      [&] { return p.engine.LinearPhase().Matches(p.settings.mbFilterSlope, moved, p.settings.mb1CrossOverFreq); }));
}

TEST(StopAndStart, AnActivationBuildsWhatTheStopLeft) {
  Playing p(2, 0, 0);
  p.Block();
  p.settings.enableMultiBand = 1;
  p.settings.mbLinearPhaseMode = 1;
  p.engine.Restart(p.settings);
  ASSERT_FALSE(p.engine.LinearPhase().HasKernels());
  p.engine.UpdateLatencyAndCrossover(p.settings);
  p.engine.Restart(p.settings);
  EXPECT_EQ(p.engine.ActiveChain(), Chain::kMultiBandLinearPhase);
  EXPECT_TRUE(p.engine.LinearPhase().Matches(p.settings.mbFilterSlope, p.settings.mb0CrossOverFreq,
                                             p.settings.mb1CrossOverFreq));
  EXPECT_EQ(p.engine.LatencySamples(), p.engine.LatencyFor(p.settings));
}

} // namespace
