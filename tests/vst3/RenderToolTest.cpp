// ferrolith-render's command line and its rendering through a bundle.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "RenderOptions.h"
#include "Renderer.h"

namespace {

using ferrolith::render::ParseRenderOptions;
using ferrolith::render::RenderOptions;

// Prepends the program name as argv[0], so callers list only the real arguments. args is taken by
// value, so the insert never changes the caller's list.
bool Parse(std::vector<const char*> args, RenderOptions& options, std::string& error) {
  args.insert(args.begin(), "ferrolith-render");
  return ParseRenderOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// Options may be mixed with the positionals: the first positional is the input and the second the
// output. Repeated --set values are kept in order, each split at '=' into a title and a text.
TEST(RenderOptions, ReadsFilesSettingsAndSwitches) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"in.wav", "--set", "Gain=6", "out.wav", "--offline", "--block", "64", "--set", "Mode=Hard",
                     "--bundle", "/b.vst3"},
                    options, error))
      << error;
  EXPECT_EQ(options.input, "in.wav");
  EXPECT_EQ(options.output, "out.wav");
  ASSERT_EQ(options.settings.size(), 2u);
  // For example, "Gain=6" becomes the pair {"Gain", "6"}.
  EXPECT_EQ(options.settings[0], (std::pair<std::string, std::string>{"Gain", "6"}));
  EXPECT_EQ(options.settings[1].second, "Hard");
  EXPECT_TRUE(options.offline);
  EXPECT_EQ(options.blockSize, 64);
  EXPECT_EQ(options.bundle, "/b.vst3");
}

// Each list must fail with a non-empty error. The cases are: one file only, three files, --set
// with an empty title, --set with no value, a zero block size, a block size with trailing letters,
// and an unknown switch.
TEST(RenderOptions, RefusesUnusableArguments) {
  const std::vector<std::vector<const char*>> bad = {
      {"in.wav"},
      {"a", "b", "c"},
      {"a", "b", "--set", "=1"},
      {"a", "b", "--set"},
      {"a", "b", "--block", "0"},
      {"a", "b", "--block", "12x"},
      {"a", "b", "--loud"},
  };
  // Fresh options and a fresh error for each case, so no state carries between cases.
  for (const auto& args : bad) {
    RenderOptions options;
    std::string error;
    EXPECT_FALSE(Parse(args, options, error));
    EXPECT_FALSE(error.empty());
  }
}

// Writes 1000 stereo float frames at 44100 Hz, every sample 0.25, into a temporary directory named
// after the process id, so concurrent runs stay apart. TearDown removes the whole directory.
class RenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("ferrolith-render-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open((dir / "in.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // Frames are interleaved, so 1000 stereo frames take 2 × 1000 floats.
    std::vector<float> frames(2 * 1000, 0.25f);
    sf_writef_float(f, frames.data(), 1000);
    sf_close(f);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
};

// Sets Gain by its title and Mode by its display text "Tube". The output must keep the input's
// 1000 frames and float sample format.
TEST_F(RenderTest, RendersThroughTheBundleWithSettingsByTitleAndText) {
  RenderOptions options;
  options.input = dir / "in.wav";
  options.output = dir / "out.wav";
  options.settings = {{"Gain", "6"}, {"Mode", "Tube"}};
  options.blockSize = 128;
  ferrolith::render::RenderResult result;
  std::string error;
  ASSERT_TRUE(ferrolith::render::Render(options, FERROLITH_TEST_BUNDLE, result, error)) << error;
  EXPECT_EQ(result.frames, 1000);
  EXPECT_EQ(result.latencySamples, 0);
  // The input peak is 20·log10(0.25) ≈ −12.041 dBFS, and 6 dB of gain gives about −6.041 dBFS.
  EXPECT_NEAR(result.peakDbfs, 20.0 * std::log10(0.25) + 6.0, 1e-4);

  SF_INFO info{};
  SNDFILE* f = sf_open(options.output.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.frames, 1000);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
  sf_close(f);
}

// Uses the product bundle rather than the test bundle, so it needs the bundle built. One setting
// uses a non-automatable parameter, to show that settings reach parameters a host cannot automate.
TEST_F(RenderTest, ProductSettingsApplyFromTheFirstSampleAndReachUnautomatableParameters) {
  ASSERT_TRUE(std::filesystem::exists(FERROLITH_PRODUCT_BUNDLE)) << "the product bundle is not built";
  RenderOptions options;
  options.input = dir / "in.wav";
  options.output = dir / "out.wav";
  options.settings = {{"Clip0 output volume", "-12"}, {"OS mode", "2x"}};
  ferrolith::render::RenderResult result;
  std::string error;
  ASSERT_TRUE(ferrolith::render::Render(options, FERROLITH_PRODUCT_BUNDLE, result, error)) << error;
  EXPECT_GT(result.latencySamples, 0) << "\"OS mode\" cannot be automated, yet the render must use it";
  // The limit is −23.041 dBFS, 11 dB under the input peak. A block rendered before the −12 dB
  // volume took hold would break it.
  EXPECT_LT(result.peakDbfs, 20.0 * std::log10(0.25) - 11.0) << "no glide from the defaults at the start";
}

// An unknown title ("Volume") and an unknown value of an existing title ("Mode" = "Loud") must
// both fail. The error must name the part that was refused: the title in the first case, the text
// in the second.
TEST_F(RenderTest, ReportsUnknownParametersAndValues) {
  for (const auto& setting : std::vector<std::pair<std::string, std::string>>{{"Volume", "1"}, {"Mode", "Loud"}}) {
    RenderOptions options;
    options.input = dir / "in.wav";
    options.output = dir / "out.wav";
    options.settings = {setting};
    ferrolith::render::RenderResult result;
    std::string error;
    EXPECT_FALSE(ferrolith::render::Render(options, FERROLITH_TEST_BUNDLE, result, error));
    EXPECT_NE(error.find(setting.first == "Volume" ? "Volume" : "Loud"), std::string::npos) << error;
  }
}

} // namespace
