// The main thread moves a crossover of the linear-phase chain at 16x while another thread
// processes blocks without pause: the move only stores the setting, and blocks keep being
// answered while the kernel worker is held inside the new kernels' design, so no block waits
// for the design or for the main thread; the move that follows stops the design under way.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Ferrolith.h"
#include "ParamIds.h"
#include "PreparationStop.h"

using namespace ferrolith;

namespace {

constexpr int kFrames = 256;

class CrossoverWhilePlayingTest : public ::testing::Test {
protected:
  void Set(int idx, double value) {
    plug.GetParam(idx)->Set(value);
    plug.OnParameterChange(idx, iplug::kUI, -1);
  }

  // Waits until the audio thread has answered `count` more blocks.
  void AwaitBlocks(long count) {
    const long target = blocks.load() + count;
    while (blocks.load() < target) std::this_thread::yield();
  }

  void StartAudio() {
    audio = std::thread([this] {
      std::vector<double> inL(kFrames, 0.25), inR(kFrames, -0.25), outL(kFrames), outR(kFrames);
      double* in[2] = {inL.data(), inR.data()};
      double* out[2] = {outL.data(), outR.data()};
      while (!stop.load()) {
        plug.ProcessAudioBlock(in, out, kFrames);
        blocks.fetch_add(1);
      }
    });
  }

  void StopAudio() {
    stop = true;
    audio.join();
  }

  Ferrolith plug{iplug::InstanceInfo{}};
  std::atomic<long> blocks{0};
  std::atomic<bool> stop{false};
  std::thread audio;
};

TEST_F(CrossoverWhilePlayingTest, BlocksAreAnsweredWhileTheKernelsAreDesigned) {
  std::atomic<int> designsEntered{0};
  std::atomic<bool> releaseWorker{false};
  plug.SetKernelDesignHook([&] {
    designsEntered.fetch_add(1);
    while (!releaseWorker.load()) {
      ThrowIfPreparationAbandoned(); // as the design's own loops do
      std::this_thread::yield();
    }
  });
  Set(kEnableMultiBand, 1);
  Set(kMBLP_mode, 1);
  Set(kOSMode, 4);        // 16x
  plug.ResetProcessing(); // the host sets up processing: kernels designed here, with no block running
  const GlobalSettings settings = plug.Settings();
  ASSERT_EQ(plug.Engine().OversamplingFactor(), 16);
  ASSERT_TRUE(plug.Engine().LinearPhase().Matches(settings.mbFilterSlope, settings.mb0CrossOverFreq,
                                                  settings.mb1CrossOverFreq));

  StartAudio();
  AwaitBlocks(2);
  // A drag of the crossover: each move returns at once.
  Set(kMB0CrossOverFreq, 500.0);
  while (designsEntered.load() == 0) std::this_thread::yield();
  AwaitBlocks(20); // answered while the worker is held in the design
  Set(kMB0CrossOverFreq, 700.0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (designsEntered.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(designsEntered.load(), 2) << "the 500 Hz design stopped, and the worker turned to 700 Hz";
  AwaitBlocks(20);
  EXPECT_EQ(plug.Engine().KernelWorker().DesignsFinished(), 0u);

  releaseWorker = true;
  while (plug.Engine().KernelWorker().DesignsFinished() < 1) std::this_thread::yield();
  AwaitBlocks(2);
  StopAudio();
  EXPECT_TRUE(plug.Engine().LinearPhase().Matches(settings.mbFilterSlope, 700.0, settings.mb1CrossOverFreq));
  EXPECT_EQ(plug.Engine().LinearPhase().KernelLength(), 16 * 2048);
  EXPECT_EQ(plug.Engine().KernelWorker().DesignsFinished(), 1u) << "only 700 Hz";
}

} // namespace
