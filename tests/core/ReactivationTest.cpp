// A host that deactivates and activates again between renders (the same rate and block size)
// must hear the next render exactly as a fresh instance plays it: nothing of what played before
// (filter states, the convolver's stream, ramps) may survive, for any factory preset. The
// saturation drift goes on across a re-activation, as intended; both instances here draw it
// from the same seed so that only what the re-activation leaves behind can differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Ferrolith.h"
#include "MainThreadHost.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 512;
constexpr int kBlocks = 3;
constexpr uint32_t kSeed = 12345;

struct PresetPlug {
  ferrolith_test::MainThreadHost host;
  Ferrolith plug{iplug::InstanceInfo{}};

  explicit PresetPlug(const iplug::IPreset& preset) {
    plug.SetHostConnection(&host);
    plug.ApplyPresetRecord(preset, true);
    plug.SetSampleRate(kRate);
    plug.SetBlockSize(kFrames);
    plug.SeedDriftGenerator(kSeed);
    plug.ResetProcessing();
  }

  // A loud, busy signal (two tones and a click every block), shifted by `phase`.
  std::vector<double> Play(double phase) {
    std::vector<double> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames), result;
    for (int block = 0; block < kBlocks; ++block) {
      for (int i = 0; i < kFrames; ++i) {
        const double t = phase + block * kFrames + i;
        inL[i] = 0.8 * std::sin(0.031 * t) + 0.4 * std::sin(0.7 * t) + (i == 17 ? 0.9 : 0.0);
        inR[i] = 0.7 * std::sin(0.013 * t) - 0.5 * std::sin(0.43 * t);
      }
      double* in[2] = {inL.data(), inR.data()};
      double* out[2] = {outL.data(), outR.data()};
      plug.ProcessAudioBlock(in, out, kFrames);
      result.insert(result.end(), outL.begin(), outL.end());
      result.insert(result.end(), outR.begin(), outR.end());
    }
    return result;
  }
};

TEST(ReactivationTest, FirstRenderAfterReactivationIsAFreshInstances) {
  const Ferrolith presets{iplug::InstanceInfo{}};
  for (const iplug::IPreset& preset : presets.PresetLists().factory) {
    SCOPED_TRACE(preset.name);
    PresetPlug fresh(preset);
    const std::vector<double> expected = fresh.Play(0.0);

    PresetPlug reused(preset);
    reused.Play(1000.0);
    reused.plug.StopProcessing(); // what setActive(false) calls
    reused.plug.SeedDriftGenerator(kSeed);
    reused.plug.ResetProcessing(); // what setActive(true) calls
    const std::vector<double> heard = reused.Play(0.0);

    ASSERT_EQ(heard.size(), expected.size());
    double largest = 0.0;
    for (size_t i = 0; i < heard.size(); ++i) largest = std::max(largest, std::fabs(heard[i] - expected[i]));
    EXPECT_EQ(largest, 0.0);
  }
}

} // namespace
