// The factor worker's preparation, seen from the blocks when it does not simply finish: a change
// that follows a change still under way, a main thread that needs the processing lock while a
// block waits, memory refused in the middle of a build, and a process that exits during one.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "ClipCurve.h"
#include "LinearPhaseCrossover.h"
#include "PreparationStop.h"
#include "ProcessingEngine.h"
#include "ToneEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
using Clock = std::chrono::steady_clock;

// A linear-phase chain at 1x, whose factor changes need the split built again.
GlobalSettings HardClipSplit() {
  GlobalSettings settings;
  settings.enableMultiBand = 1;
  settings.mbLinearPhaseMode = 1;
  for (int k = 0; k <= 3; ++k) settings.clipStage[static_cast<std::size_t>(k)].mode = kCurveHardClip;
  return settings;
}

struct LinearPhaseEngine : ToneEngine<kBlock> {
  LinearPhaseEngine() : ToneEngine(kRate, 0, HardClipSplit()) {}
  // One block; returns how long it took.
  Clock::duration Block() {
    const auto start = Clock::now();
    ToneEngine::Block();
    return Clock::now() - start;
  }
  double Peak() const {
    double peak = 0.0;
    for (double x : left) peak = std::isfinite(x) ? std::max(peak, std::fabs(x)) : 1e9;
    return peak;
  }
};

// Holds each build at its start, as a slow one would, until released; stops when abandoned, as
// the build's own loops do.
struct HeldBuilds {
  void Hook() {
    entered.fetch_add(1);
    while (!released.load()) {
      ThrowIfPreparationAbandoned();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::atomic<int> entered{0};
  std::atomic<bool> released{false};
};

bool Await(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// 4x is asked for, and 0.4 s of audio later 8x, while neither build ends: the stale build stops
// and the worker starts on the new one at once, and however long both take the blocks of the
// change wait kFactorWaitLimitSeconds at most, all together.
TEST(FactorPreparationStop, AChangeThatFollowsAChangeUnderWayWaitsABoundedTimeInAll) {
  LinearPhaseEngine p;
  HeldBuilds held;
  p.engine.SetFactorDesignHook([&] { held.Hook(); });
  p.context.osIndex = 2;
  std::vector<double> seconds; // each block's
  auto play = [&] { seconds.push_back(std::chrono::duration<double>(p.Block()).count()); };
  while (seconds.size() * kBlock < static_cast<std::size_t>(0.4 * kRate)) play();
  ASSERT_TRUE(Await([&] { return held.entered.load() == 1; }));
  p.context.osIndex = 3;
  play();
  EXPECT_TRUE(Await([&] { return held.entered.load() == 2; })) << "the stale build went on";
  while (seconds.size() * kBlock < static_cast<std::size_t>(3.0 * kRate)) play();
  EXPECT_EQ(p.engine.OversamplingFactor(), 1) << "the old factor plays on";
  EXPECT_GT(p.Peak(), 0.1);
  // What the blocks waited: their time beyond one and a half times the longest of the usual
  // blocks (every fourth carries the chain's transforms; all are slow under the sanitizers). The
  // bound, with room for a loaded machine's scheduling.
  std::vector<double> sorted = seconds;
  const std::size_t usual = sorted.size() * 9 / 10;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(usual), sorted.end());
  double waited = 0.0;
  for (double block : seconds) waited += std::max(0.0, block - 1.5 * sorted[usual]);
  const double limit = ProcessingEngine::kFactorWaitLimitSeconds;
  EXPECT_LT(waited, limit + 0.5);
  EXPECT_GT(waited, limit * 0.8) << "the blocks at the bound waited";

  held.released = true;
  EXPECT_TRUE(Await([&] {
    p.Block();
    return p.engine.OversamplingFactor() == 8;
  }));
}

// Offline a block waits for the worker as long as it takes, holding the processing lock: a
// main thread that needs the lock (the host resets processing) ends the wait.
TEST(FactorPreparationStop, AMainThreadThatNeedsTheLockEndsABlocksWait) {
  LinearPhaseEngine p;
  HeldBuilds held;
  p.engine.SetFactorDesignHook([&] { held.Hook(); });
  p.context.osIndex = 2;
  p.context.renderingOffline = true;
  std::atomic<bool> returned{false};
  std::thread audio([&] {
    p.Block();
    returned = true;
  });
  ASSERT_TRUE(Await([&] { return held.entered.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(returned.load()) << "offline, the block waits for the worker";
  p.engine.SuspendWorkerWaits();
  audio.join();
  p.engine.ResumeWorkerWaits();
  EXPECT_EQ(p.engine.OversamplingFactor(), 1);

  held.released = true;
  p.Block();
  EXPECT_TRUE(Await([&] {
    p.Block();
    return p.engine.OversamplingFactor() == 4;
  }));
}

// Memory refused on the worker or a helper in the middle of a build: the process goes on, the
// old sound plays on, the failure is reported once, and a later change is built as usual.
TEST(FactorPreparationStop, MemoryRefusedDuringABuildLeavesTheOldSoundAndIsReported) {
  for (const bool offline : {true, false}) {
    LinearPhaseEngine p;
    p.context.renderingOffline = offline;
    const uint32_t finished = p.engine.FactorPreparer().DesignsFinished();
    allocations::RefuseLargerThan(std::size_t{4} << 20); // the 32x split's buffers are larger
    p.context.osIndex = 5;
    EXPECT_TRUE(Await([&] {
      p.Block();
      return p.engine.FactorPreparer().NewestRequestFailed();
    }));
    allocations::RefuseLargerThan(0);
    for (int block = 0; block < 16; ++block) p.Block(); // past the split's delay
    EXPECT_EQ(p.engine.FactorPreparer().DesignsFinished(), finished);
    EXPECT_EQ(p.engine.OversamplingFactor(), 1) << offline;
    EXPECT_GT(p.Peak(), 0.1) << offline;
    EXPECT_LT(p.Peak(), 10.0) << offline;
    EXPECT_TRUE(p.engine.TakePreparationFailure()) << offline;
    EXPECT_FALSE(p.engine.TakePreparationFailure()) << "reported once";

    p.context.osIndex = 2;
    EXPECT_TRUE(Await([&] {
      p.Block();
      return p.engine.OversamplingFactor() == 4;
    })) << offline;
  }
}

// A host whose own exit takes a while after every static object is destroyed (other libraries'
// teardown): registered before any static object of the program is made, this exit handler runs
// after all are destroyed, and there waits when a test asks it to.
std::atomic<bool> slowExit{false};
void WaitWhenAsked() {
  if (slowExit.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}
__attribute__((constructor(101))) void RegisterSlowExit() { (void)std::atexit(WaitWhenAsked); }

// A host that exits (exit() on any thread) while an instance it never destroyed builds the 256x
// split: the build stops before the exit handlers free what its helpers use. The sanitizers
// report any use after free or race at exit in the child's exit status.
TEST(FactorPreparationStopDeathTest, ExitWhileABuildRunsIsClean) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        slowExit = true;
        static LinearPhaseEngine* const alive = new LinearPhaseEngine; // never destroyed
        std::atomic<bool> started{false};
        alive->engine.SetFactorDesignHook([&] { started = true; });
        alive->context.osIndex = 8;
        alive->Block();
        while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // its helpers at work
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The same exit from another thread while the main thread itself builds the 256x split with no
// stop at all (a tool's own build): none is needed, as nothing it or its helpers read is freed
// at exit (the split belongs to its owner; the transform tables are never destroyed). The main
// thread computes on until the process ends.
TEST(FactorPreparationStopDeathTest, ExitWhileTheMainThreadBuildsIsClean) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        slowExit = true;
        static LinearPhaseCrossover* const split = new LinearPhaseCrossover; // never destroyed
        std::thread exiting([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(30)); // its helpers at work
          std::exit(0);
        });
        exiting.detach();
        split->Prepare(kRate, 256, kBlock);
        split->Build(0, 200.0, 2000.0);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1)); // until the process ends
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
