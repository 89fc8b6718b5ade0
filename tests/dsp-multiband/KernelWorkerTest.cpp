// Crossover changes in the linear-phase chain while the engine plays: the kernels are designed
// on the engine's worker thread while the old ones play on, only the newest request is
// designed (a design under way for earlier settings stops) unless changes have waited unheard
// for too long, the new kernels are in at the first block after the worker finished, and the
// audio thread allocates nothing on the way. Offline the block waits for them.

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
#include "PreparationStop.h"
#include "PreparedFactor.h"
#include "ProcessingEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

// Holds the kernel worker at the start of its designs until released; a design abandoned
// meanwhile stops there, as the design's own loops would.
class WorkerGate {
public:
  std::function<void()> Hook() {
    return [this] {
      mEntered.fetch_add(1);
      while (!mOpen.load()) {
        ThrowIfPreparationAbandoned();
        std::this_thread::yield();
      }
    };
  }
  // Waits until the worker has come to the gate `count` times in all (false after a minute).
  [[nodiscard]] bool AwaitEntered(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (mEntered.load() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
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

  // The kernels playing are, bit for bit, those of a crossover designed in place at the factor
  // for these settings with crossover 1 at crossover1_Hz.
  void ExpectKernelsDesignedInPlace(int factor, double crossover1_Hz) const {
    LinearPhaseCrossover inPlace;
    inPlace.Prepare(kRate, factor, kBlock);
    inPlace.Build(settings.mbFilterSlope, crossover1_Hz, settings.mb1CrossOverFreq);
    ASSERT_EQ(engine.LinearPhase().KernelLength(), inPlace.KernelLength());
    for (int band = 0; band < 3; ++band) {
      EXPECT_TRUE(std::equal(inPlace.Kernel(band), inPlace.Kernel(band) + inPlace.KernelLength(),
                             engine.LinearPhase().Kernel(band)))
          << crossover1_Hz << " Hz, band " << band;
    }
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

    ExpectKernelsDesignedInPlace(1 << osIndex, 500.0);
  }
}

// Automation moves the crossover every block while the worker is busy: the old kernels keep
// playing, the requests made meanwhile are replaced by the newest, the design under way stops,
// and only the newest is designed.
TEST_F(KernelWorkerTest, OnlyTheNewestRequestIsDesigned) {
  WorkerGate gate;
  engine.SetKernelDesignHook(gate.Hook());
  Prepare(1);
  Run(2);
  settings.mb0CrossOverFreq = 300.0;
  allocations::Scope audio;
  Run(1);
  ASSERT_TRUE(gate.AwaitEntered(1));
  for (const double f : {400.0, 500.0, 600.0}) {
    settings.mb0CrossOverFreq = f;
    Run(3);
    EXPECT_TRUE(PlaysKernelsFor(200.0)) << "while the worker is held";
  }
  EXPECT_EQ(engine.KernelWorker().DesignsFinished(), 0u);
  ASSERT_TRUE(gate.AwaitEntered(2)) << "the 300 Hz design stopped, and the worker turned to the newest";
  gate.Open();
  AwaitDesigns(1);
  Run(1);
  EXPECT_TRUE(PlaysKernelsFor(600.0));
  Run(4);
  EXPECT_EQ(engine.KernelWorker().DesignsFinished(), 1u) << "only 600 Hz";
  EXPECT_EQ(audio.Made(), 0u);
}

// A crossover dragged to and fro at 32x (designs long enough to be caught under way, spread over
// helper threads) in steps a few milliseconds apart, each stopping the design before it wherever
// it is: once the newest kernels play, no stale design replaces them, and they equal kernels
// designed in place for the newest settings (which a stopped design had already begun on).
TEST_F(KernelWorkerTest, AChangeThatFollowsAChangeUnderWayStopsItAndTheNewestWins) {
  Prepare(5);
  Run(2);
  for (int step = 1; step <= 12; ++step) {
    settings.mb0CrossOverFreq = 225.0 + 25.0 * (step % 3);
    Run(1);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * step));
  }
  const double newest = settings.mb0CrossOverFreq;
  bool newestPlayed = false;
  for (int block = 0; block < 200000 && !newestPlayed; ++block) {
    Run(1);
    newestPlayed = PlaysKernelsFor(newest);
    if (!newestPlayed) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(newestPlayed);
  const uint32_t designs = engine.KernelWorker().DesignsFinished();
  for (int block = 0; block < 20; ++block) {
    Run(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(PlaysKernelsFor(newest)) << "block " << block;
  }
  EXPECT_EQ(engine.KernelWorker().DesignsFinished(), designs) << "nothing designed after the newest";

  ExpectKernelsDesignedInPlace(32, newest);
}

// A crossover automated block after block for much longer than kKernelLagSeconds, each design
// made to take a few milliseconds (blocks come far faster): a design is stopped by the next
// request only until the oldest unheard change has waited the bound, then it finishes and
// plays, so sets arrive during the ramp. Each one is a set designed for a setting asked for,
// equal to kernels designed in place, and once the ramp ends the newest settings play.
TEST_F(KernelWorkerTest, AutomationEveryBlockIsFollowedDuringTheRamp) {
  engine.SetKernelDesignHook([] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < until) {
      ThrowIfPreparationAbandoned();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  Prepare(1);
  Run(2);

  // At most 30 s of audio; the bound (kKernelLagSeconds) is reached every 188 blocks.
  constexpr int kMaxBlocks = static_cast<int>(30.0 * kRate) / kBlock;
  std::vector<double> asked;
  const double* playing = engine.LinearPhase().Kernel(0);
  int swapsDuringRamp = 0;
  allocations::Scope audio;
  std::size_t blockAllocations = 0; // the test's own bookkeeping allocates too
  for (int block = 0; block < kMaxBlocks && swapsDuringRamp < 3; ++block) {
    settings.mb0CrossOverFreq = 250.0 + 0.25 * block;
    asked.push_back(settings.mb0CrossOverFreq);
    const std::size_t before = audio.Made();
    Run(1);
    blockAllocations += audio.Made() - before;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (engine.LinearPhase().Kernel(0) == playing) continue;
    playing = engine.LinearPhase().Kernel(0);
    ++swapsDuringRamp;
    const auto match = std::find_if(asked.rbegin(), asked.rend(), [&](double f) { return PlaysKernelsFor(f); });
    ASSERT_NE(match, asked.rend()) << "block " << block << " plays kernels for no setting asked for";
    EXPECT_NE(match, asked.rbegin()) << "with newer requests every block, a set that plays is a design let finish";
    ExpectKernelsDesignedInPlace(2, *match);
  }
  EXPECT_EQ(blockAllocations, 0u);
  ASSERT_EQ(swapsDuringRamp, 3) << "kernels arrive while the crossover keeps moving";

  const double newest = settings.mb0CrossOverFreq;
  for (int block = 0; block < kMaxBlocks && !PlaysKernelsFor(newest); ++block) {
    Run(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(PlaysKernelsFor(newest));
  ExpectKernelsDesignedInPlace(2, newest);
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
  ASSERT_TRUE(gate.AwaitEntered(1));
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

// A design stopped under way bears the new settings in part: it serves neither them nor what it
// held before, and asked again it is designed again. The kernel worker's set and the factor
// worker's split alike (their workers keep such a product's storage for the next design).
TEST(StoppedDesign, ServesNoRequest) {
  const std::atomic<uint64_t> abandonedThrough{1};
  const PreparationTicket stopped{&abandonedThrough, 1};

  LinearPhaseKernelSet set;
  const LinearPhaseKernelRequest before{kRate, 2, 0, 200.0, 2000.0};
  const LinearPhaseKernelRequest after{kRate, 2, 0, 300.0, 2000.0};
  set.Design(before);
  ASSERT_TRUE(set.Matches(before));
  {
    const PreparationScope scope(stopped);
    EXPECT_THROW(set.Design(after), PreparationAbandoned);
  }
  EXPECT_FALSE(set.Matches(after));
  EXPECT_FALSE(set.Matches(before));
  set.Design(after);
  EXPECT_TRUE(set.Matches(after));

  PreparedFactor factor;
  FactorRequest split;
  split.rate = kRate;
  split.factor = 2;
  split.maxBlock = kBlock;
  split.withKernels = true;
  split.crossover1_Hz = 200.0;
  split.crossover2_Hz = 2000.0;
  factor.Design(split);
  ASSERT_TRUE(factor.Serves(split));
  FactorRequest other = split;
  other.factor = 4;
  {
    const PreparationScope scope(stopped);
    EXPECT_THROW(factor.Design(other), PreparationAbandoned);
  }
  EXPECT_FALSE(factor.Matches(split));
  EXPECT_FALSE(factor.Serves(split));
  EXPECT_FALSE(factor.Serves(other));
}

// Offline the block that meets the change waits for the worker's kernels (the worker holds the
// design's scratch, the split in use none), so they play from that block on. A change that
// follows while the split still fades to the kernels before (the worker's set holds their place
// until then) waits for that fade, at most two of the convolver's blocks of 1024 base-rate
// samples, and then plays likewise: where it lands depends on the samples alone.
TEST_F(KernelWorkerTest, OfflineTheBlockWaitsForTheKernels) {
  context.renderingOffline = true;
  Prepare(1);
  Run(2);
  constexpr int kFadeBlocks = 2 * 1024 / kBlock;
  uint32_t designs = 0;
  const auto blocksUntilHeard = [&](double f) {
    settings.mb0CrossOverFreq = f;
    int blocks = 0;
    do {
      Run(1);
      ++blocks;
    } while (!PlaysKernelsFor(f) && blocks <= kFadeBlocks + 1);
    EXPECT_TRUE(PlaysKernelsFor(f)) << f;
    EXPECT_EQ(engine.KernelWorker().DesignsFinished(), ++designs) << f;
    return blocks;
  };
  EXPECT_EQ(blocksUntilHeard(450.0), 1);
  for (const double f : {500.0, 350.0, 450.0}) EXPECT_LE(blocksUntilHeard(f), kFadeBlocks + 1) << f;
  Run(kFadeBlocks);
  EXPECT_EQ(blocksUntilHeard(300.0), 1) << "the fade before is done";
}

} // namespace
