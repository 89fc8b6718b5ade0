// A stage's saturation type reaches the sound through its settings mirror like every other
// stage setting, from the editor's thread and from host automation on the audio thread alike.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Ferrolith.h"
#include "MainThreadHost.h"
#include "ParamIds.h"

using namespace ferrolith;

namespace {

constexpr int kFrames = 256;
constexpr int kBlocks = 4;

using ferrolith_test::MainThreadHost;

struct SaturatedPlug {
  MainThreadHost host;
  Ferrolith plug{iplug::InstanceInfo{}};

  SaturatedPlug() {
    plug.SetHostConnection(&host);
    Set(kClip0SatPower, 1, iplug::kUI);
    Set(kClip0SatDrive_pct, 80.0, iplug::kUI);
    plug.ResetProcessing();
  }
  void Set(int idx, double value, int source) {
    plug.GetParam(idx)->Set(value);
    plug.OnParameterChange(idx, source, source == iplug::kHost ? 0 : -1);
  }
  // Left output of a loud tone.
  std::vector<double> Play() {
    std::vector<double> tone(kFrames), result, outL(kFrames), outR(kFrames);
    for (int block = 0; block < kBlocks; ++block) {
      for (int i = 0; i < kFrames; ++i) tone[i] = 0.9 * std::sin(0.05 * (block * kFrames + i));
      double* in[2] = {tone.data(), tone.data()};
      double* out[2] = {outL.data(), outR.data()};
      plug.ProcessAudioBlock(in, out, kFrames);
      result.insert(result.end(), outL.begin(), outL.end());
    }
    return result;
  }
};

// Instances differ slightly through their own saturation drift (seeded from the processor time);
// another saturation type differs by far more.
double RmsDistance(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / static_cast<double>(a.size()));
}

TEST(SaturationTypeTest, ReachesTheSoundFromTheEditorAndFromHostAutomation) {
  SaturatedPlug tubeClean;
  const std::vector<double> clean = tubeClean.Play();

  SaturatedPlug fromEditor;
  fromEditor.Set(kClip0SatType, 5, iplug::kUI); // "Tape dirty"
  EXPECT_EQ(fromEditor.plug.Settings().clipStage[0].satType, 5);
  const std::vector<double> edited = fromEditor.Play();
  EXPECT_GT(RmsDistance(edited, clean), 0.1);

  SaturatedPlug fromHost;
  std::vector<double> automated;
  std::thread audio([&] {
    fromHost.Set(kClip0SatType, 5, iplug::kHost);
    automated = fromHost.Play();
  });
  audio.join();
  EXPECT_GT(RmsDistance(automated, clean), 0.1);
  EXPECT_LT(RmsDistance(automated, edited), 0.02);
  EXPECT_EQ(fromHost.plug.Settings().clipStage[0].satType, 5);
}

} // namespace
