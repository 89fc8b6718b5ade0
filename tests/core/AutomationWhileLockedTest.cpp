// Host automation arrives on the audio thread inside process. It must never wait for the
// settings lock a main-thread writer holds: the block runs with the automated value at once, and
// the shared settings take it at the next block that finds the lock free.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "Ferrolith.h"
#include "MainThreadHost.h"
#include "ParamIds.h"

using namespace ferrolith;

namespace {

constexpr int kFrames = 256;
constexpr int kBlocks = 8;

using ferrolith_test::MainThreadHost;

std::vector<double> Tone() {
  std::vector<double> x(kFrames * kBlocks);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5 * std::sin(0.03 * static_cast<double>(i));
  return x;
}

// Plays the tone through plug in blocks; before the first block the host automates the output
// volume of stage 0 to volume_dB. Returns the left output.
std::vector<double> Play(Ferrolith& plug, double volume_dB) {
  const std::vector<double> tone = Tone();
  std::vector<double> result;
  std::vector<double> outL(kFrames), outR(kFrames);
  for (int block = 0; block < kBlocks; ++block) {
    if (block == 0) {
      plug.GetParam(kClip0OutputVolume_dB)->Set(volume_dB);
      plug.OnParameterChange(kClip0OutputVolume_dB, iplug::kHost, 0);
    }
    double* in[2] = {const_cast<double*>(tone.data()) + block * kFrames,
                     const_cast<double*>(tone.data()) + block * kFrames};
    double* out[2] = {outL.data(), outR.data()};
    plug.ProcessAudioBlock(in, out, kFrames);
    result.insert(result.end(), outL.begin(), outL.end());
  }
  return result;
}

TEST(AutomationWhileLockedTest, TheBlockTakesTheValueWithoutWaitingAndTheSettingsFollowLater) {
  MainThreadHost host;
  Ferrolith reference{iplug::InstanceInfo{}};
  reference.SetHostConnection(&host);
  reference.ResetProcessing();
  const std::vector<double> expected = Play(reference, -12.0); // automation from the main thread

  Ferrolith plug{iplug::InstanceInfo{}};
  plug.SetHostConnection(&host);
  plug.ResetProcessing();
  std::vector<double> got;
  std::atomic<bool> done{false};
  {
    auto held = plug.HoldSettingsLock();
    std::thread audio([&] {
      got = Play(plug, -12.0);
      done = true;
    });
    // A process call that waited for the lock would never finish while it is held.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    const bool finished = done.load();
    held.unlock();
    audio.join();
    ASSERT_TRUE(finished) << "a block waited for the main thread's settings lock";
  }
  EXPECT_EQ(got, expected);
  EXPECT_NE(plug.Settings().clipStage[0].outputVolume_dB, -12.0); // not handed over yet

  std::vector<double> outL(kFrames), outR(kFrames);
  std::vector<double> silence(kFrames, 0.0);
  double* in[2] = {silence.data(), silence.data()};
  double* out[2] = {outL.data(), outR.data()};
  std::thread audio([&] { plug.ProcessAudioBlock(in, out, kFrames); });
  audio.join();
  EXPECT_EQ(plug.Settings().clipStage[0].outputVolume_dB, -12.0);
}

} // namespace
