// Crossover changes in the linear-phase chain while the engine plays: the kernels are designed
// on the engine's worker thread while the old ones play on, only the newest request is
// designed, the new kernels are in at the first block after the worker finished, and the audio
// thread allocates nothing on the way. Offline the block designs them itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "LinearPhaseCrossover.h"
#include "ProcessingEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

// Holds the kernel worker at the start of its designs until released.
class WorkerGate {
public:
  std::function<void()> Hook() {
    return [this] {
      mEntered.fetch_add(1);
      mEntered.notify_all();
      while (!mOpen.load()) std::this_thread::yield();
    };
  }
  // Waits until the worker has come to the gate `count` times in all.
  void AwaitEntered(int count) {
    for (int now = mEntered.load(); now < count; now = mEntered.load()) mEntered.wait(now);
  }
  void Open() { mOpen = true; }

private:
  std::atomic<int> mEntered{0};
  std::atomic<bool> mOpen{false};
};

class KernelWorkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    settings.enableMultiBand = 1;
    settings.mbLinearPhaseMode = 1;
  }

  void Prepare(int osIndex) {
    EngineSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlockSize = kBlock;
    setup.osIndex = osIndex;
    engine.Prepare(setup, settings);
  }

  void Run(int blocks) {
    const double* in[2] = {tone.data(), tone.data()};
    double* out[2] = {left.data(), right.data()};
    for (int b = 0; b < blocks; ++b) engine.Process(in, out, 2, 2, kBlock, settings, context);
  }

  void AwaitDesigns(uint32_t count) const {
    while (engine.KernelWorker().DesignsFinished() < count) std::this_thread::yield();
  }

  bool PlaysKernelsFor(double crossover1_Hz) const {
    return engine.LinearPhase().Matches(settings.mbFilterSlope, crossover1_Hz, settings.mb1CrossOverFreq);
  }

  GlobalSettings settings;
  BlockContext context;
  ProcessingEngine engine;
  std::array<double, kBlock> tone = [] {
    std::array<double, kBlock> x{};
    for (int i = 0; i < kBlock; ++i) x[static_cast<size_t>(i)] = 0.5 * std::sin(0.05 * i);
    return x;
  }();
  std::array<double, kBlock> left{};
  std::array<double, kBlock> right{};
};

// At 1x and 4x: the block that meets the change only asks; once the worker has finished, the
// next block plays kernels identical to ones designed in place, and no block allocated.
TEST_F(KernelWorkerTest, NewKernelsArriveOneBlockAfterTheWorkerWithoutAllocating) {
  for (const int osIndex : {0, 2}) {
    SCOPED_TRACE(1 << osIndex);
    settings.mb0CrossOverFreq = 200.0;
    Prepare(osIndex);
    Run(4);
    const uint32_t designs = engine.KernelWorker().DesignsFinished();

    settings.mb0CrossOverFreq = 500.0;
    allocations::Scope audio;
    Run(1);
    EXPECT_TRUE(PlaysKernelsFor(200.0)) << "the old kernels play while the worker designs";
    AwaitDesigns(designs + 1);
    Run(1);
    EXPECT_TRUE(PlaysKernelsFor(500.0));
    Run(4);
    EXPECT_EQ(audio.Made(), 0u);
    EXPECT_EQ(engine.KernelWorker().DesignsFinished(), designs + 1);

    LinearPhaseCrossover inPlace;
    inPlace.Prepare(kRate, 1 << osIndex, kBlock);
    inPlace.Build(settings.mbFilterSlope, 500.0, settings.mb1CrossOverFreq);
    ASSERT_EQ(engine.LinearPhase().KernelLength(), inPlace.KernelLength());
    for (int band = 0; band < 3; ++band) {
      EXPECT_TRUE(std::equal(inPlace.Kernel(band), inPlace.Kernel(band) + inPlace.KernelLength(),
                             engine.LinearPhase().Kernel(band)))
          << "band " << band;
    }
  }
}

// Automation moves the crossover every block while the worker is busy: the old kernels keep
// playing, the requests made meanwhile are replaced by the newest, and only that one is
// designed after the one under way.
TEST_F(KernelWorkerTest, OnlyTheNewestRequestIsDesigned) {
  WorkerGate gate;
  engine.SetKernelDesignHook(gate.Hook());
  Prepare(1);
  Run(2);
  settings.mb0CrossOverFreq = 300.0;
  allocations::Scope audio;
  Run(1);
  gate.AwaitEntered(1);
  for (const double f : {400.0, 500.0, 600.0}) {
    settings.mb0CrossOverFreq = f;
    Run(3);
    EXPECT_TRUE(PlaysKernelsFor(200.0)) << "while the worker is held";
  }
  EXPECT_EQ(engine.KernelWorker().DesignsFinished(), 0u);
  gate.Open();
  AwaitDesigns(2);
  Run(1);
  EXPECT_TRUE(PlaysKernelsFor(600.0));
  Run(4);
  EXPECT_EQ(engine.KernelWorker().DesignsFinished(), 2u) << "300 Hz, then only 600 Hz";
  EXPECT_EQ(audio.Made(), 0u);
}

// Switching the linear-phase chain on: the split does not exist until then (the IIR chain holds
// none). The IIR chain plays on, with its latency, until the factor worker has built the split
// with its kernels; then it fades out and the split starts with the split's latency. Switched
// off again, the split is handed back to the worker to be freed once the IIR chain plays.
TEST_F(KernelWorkerTest, TheSplitStartsOnlyWithItsFirstKernels) {
  WorkerGate gate;
  engine.SetFactorDesignHook(gate.Hook());
  settings.mbLinearPhaseMode = 0;
  Prepare(0);
  Run(4);
  ASSERT_EQ(engine.ActiveChain(), ProcessingEngine::Chain::kMultiBandIIR);
  EXPECT_FALSE(engine.LinearPhase().IsPrepared());
  settings.mbLinearPhaseMode = 1;
  Run(1);
  gate.AwaitEntered(1);
  Run(20); // far longer than the 5 ms fade
  EXPECT_EQ(engine.ActiveChain(), ProcessingEngine::Chain::kMultiBandIIR);
  EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.1) << "the IIR chain plays on";
  EXPECT_EQ(engine.LatencySamples(), 0) << "with its own latency";
  gate.Open();
  while (engine.FactorPreparer().DesignsFinished() < 1) std::this_thread::yield();
  Run(8); // the fade out
  EXPECT_EQ(engine.ActiveChain(), ProcessingEngine::Chain::kMultiBandLinearPhase);
  EXPECT_EQ(engine.LatencySamples(), engine.LatencyFor(settings));
  EXPECT_TRUE(PlaysKernelsFor(200.0));

  settings.mbLinearPhaseMode = 0;
  Run(8); // the fade out
  ASSERT_EQ(engine.ActiveChain(), ProcessingEngine::Chain::kMultiBandIIR);
  for (int block = 0; block < 5000 && engine.LinearPhase().IsPrepared(); ++block) {
    Run(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(engine.LinearPhase().IsPrepared());
  EXPECT_EQ(engine.LatencySamples(), 0);
}

// Offline the block that meets the change waits for the worker's kernels (the worker holds the
// design's scratch, the split in use none), so they play from that block on.
TEST_F(KernelWorkerTest, OfflineTheBlockWaitsForTheKernels) {
  context.renderingOffline = true;
  Prepare(1);
  Run(2);
  settings.mb0CrossOverFreq = 450.0;
  Run(1);
  EXPECT_TRUE(PlaysKernelsFor(450.0));
  EXPECT_EQ(engine.KernelWorker().DesignsFinished(), 1u);
}

} // namespace
