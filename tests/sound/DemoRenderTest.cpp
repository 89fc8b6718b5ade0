// ferrolith-render --demo: the built-in signal rendered through a factory preset.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "DemoRender.h"
#include "DemoSignal.h"
#include "FactorySetting.h"
#include "RenderOptions.h"

namespace {

using namespace ferrolith::render;

// Puts the program name first so the list has argv's layout; the vector lives through the call, so
// the pointers from data() stay valid.
bool Parse(std::vector<const char*> args, RenderOptions& options, std::string& error) {
  args.insert(args.begin(), "ferrolith-render");
  return ParseRenderOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(DemoOptions, DemoTakesOnlyTheOutputFile) {
  RenderOptions options;
  std::string error;
  // With --demo the single positional argument is the output file, and the input stays empty.
  ASSERT_TRUE(Parse({"--demo", "out.wav", "--preset", "Drums/Hard Hit"}, options, error)) << error;
  EXPECT_TRUE(options.demo);
  EXPECT_TRUE(options.input.empty());
  EXPECT_EQ(options.output, "out.wav");
  EXPECT_EQ(options.preset, "Drums/Hard Hit");
  // The rejected sets are --demo with no output file, --demo with two files, and --preset with no
  // value; each is parsed into a fresh RenderOptions.
  for (const auto& bad :
       std::vector<std::vector<const char*>>{{"--demo"}, {"--demo", "a.wav", "b.wav"}, {"--preset"}}) {
    RenderOptions rejected;
    EXPECT_FALSE(Parse(bad, rejected, error));
  }
}

TEST(DemoSignal, IsStereoHotAndRepeatable) {
  // At 48 kHz for 2 s the signal has 96000 frames per channel, which is 192000 samples over both
  // channels, the divisor of the RMS below.
  const auto a = MakeDemoSignal(48000.0, 2.0);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(a[0].size(), 96000u);
  double peak = 0.0, sum = 0.0;
  for (const auto& channel : a)
    for (const double v : channel) {
      peak = std::max(peak, std::fabs(v));
      sum += v * v;
    }
  EXPECT_DOUBLE_EQ(peak, 1.0);
  // The RMS must exceed 0.1, about -20 dBFS.
  EXPECT_GT(std::sqrt(sum / 192000.0), 0.1) << "driven hot";
  // The channels differ, and a second call returns identical data.
  EXPECT_NE(a[0], a[1]);
  EXPECT_EQ(MakeDemoSignal(48000.0, 2.0), a);
}

TEST(FactorySetting, FindsPresetsByNameOrGroupAndName) {
  const auto names = FactoryPresetNames();
  // There are 26 factory presets, named "Group/Name", with "Top/Init" first.
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(names.front(), "Top/Init");
  std::vector<std::pair<int, double>> master, drums;
  std::string error;
  ASSERT_TRUE(FindFactoryPreset("Distortion", master, error));
  ASSERT_TRUE(FindFactoryPreset("Drums/Distortion", drums, error));
  // "Distortion" exists in two groups, so a bare name and the group-qualified name give different
  // parameter lists.
  EXPECT_NE(master, drums) << "a bare name picks the first of two presets of that name";
  std::vector<std::pair<int, double>> init;
  ASSERT_TRUE(FindFactoryPreset("Init", init, error));
  // Init changes no parameters, so its list is empty.
  EXPECT_TRUE(init.empty());
  EXPECT_FALSE(FindFactoryPreset("No Such Preset", init, error));
  // A failed lookup leaves a message in error.
  EXPECT_FALSE(error.empty());
}

class DemoRenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(FERROLITH_PRODUCT_BUNDLE)) << "the product bundle is not built";
    // The process id in the directory name keeps test processes that run at the same time apart.
    dir = std::filesystem::temp_directory_path() / ("ferrolith-demo-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // dir stays empty when the bundle check in SetUp fails, and then nothing is removed.
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(DemoRenderTest, RendersThroughAFactoryPresetAndMeasuresTheChange) {
  RenderOptions options;
  options.demo = true;
  options.output = dir / "demo.wav";
  options.preset = "Hard Hit";
  DemoResult result;
  std::string error;
  ASSERT_TRUE(RenderDemo(options, FERROLITH_PRODUCT_BUNDLE, result, error)) << error;
  EXPECT_GT(result.latencySamples, 0) << "the preset oversamples";
  // 0 dBFS is the demo signal's peak of 1.0.
  EXPECT_NEAR(result.input.peakDbfs, 0.0, 1e-9);
  EXPECT_LT(result.output.peakDbfs, -0.5) << "the preset's final clip holds the peaks down";
  EXPECT_GT(result.output.rmsDbfs, result.input.rmsDbfs + 3.0) << "and the level goes up";

  SF_INFO info{};
  // Only the header is read back, so the file is closed right after it opens.
  SNDFILE* file = sf_open(options.output.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  // The written file must have the demo's full length, kDemoSampleRate times kDemoSeconds frames.
  EXPECT_EQ(info.frames, static_cast<sf_count_t>(kDemoSampleRate * kDemoSeconds));
}

TEST_F(DemoRenderTest, DefaultsLeaveTheDemoAlmostUntouched) {
  RenderOptions options;
  options.demo = true;
  options.output = dir / "demo.wav";
  DemoResult result;
  std::string error;
  ASSERT_TRUE(RenderDemo(options, FERROLITH_PRODUCT_BUNDLE, result, error)) << error;
  // With no preset given, there is no latency and the RMS moves by less than 0.5 dB.
  EXPECT_EQ(result.latencySamples, 0);
  EXPECT_NEAR(result.output.rmsDbfs, result.input.rmsDbfs, 0.5);
}

TEST_F(DemoRenderTest, AnUnknownPresetIsRefused) {
  RenderOptions options;
  options.demo = true;
  options.output = dir / "demo.wav";
  options.preset = "Loudest Ever";
  DemoResult result;
  std::string error;
  EXPECT_FALSE(RenderDemo(options, FERROLITH_PRODUCT_BUNDLE, result, error));
  // The refusal message names the unknown preset.
  EXPECT_NE(error.find("Loudest Ever"), std::string::npos);
}

} // namespace
