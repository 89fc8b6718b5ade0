// Processing through IAudioProcessor: sample sizes, parameter changes and flushes, large
// blocks, bus arrangements and the bypass parameter.

#include <cmath>

#include "BundleFixture.h"
#include "ParameterChangeList.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace vst3test {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// -24 + 0.625 * 48 = 6.
constexpr double kSixDbNormalized = 0.625; // +6 dB on the -24..24 gain
// About 1.995 as a linear factor.
const double kSixDbGain = std::pow(10.0, 6.0 / 20.0);

} // namespace

TEST_F(BundleTest, Processes32And64BitSamplesWithTheHostsParameterChanges) {
  for (const bool use64 : {false, true}) {
    SCOPED_TRACE(use64 ? "64-bit" : "32-bit");
    // A fresh instance for each sample size, so nothing carries over from the 32-bit pass.
    auto plugin = Create();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->Processor()->canProcessSampleSize(use64 ? kSample64 : kSample32), kResultTrue);
    ASSERT_TRUE(plugin->Start(48000.0, 256, 2, use64, false));
    ferrolith::host::ParameterChangeList changes;
    changes.Add(kGain, 0, 0.0);
    // Sample 0 already comes out at +6 dB, so the plug-in applies the last value of the queue to
    // the whole block.
    changes.Add(kGain, 10, kSixDbNormalized); // the last point of the queue is what stays
    if (use64) {
      auto in = Constant64(2, 256, 0.25);
      std::vector<std::vector<double>> out;
      ASSERT_EQ(plugin->Process(in, out, 256, &changes), kResultOk);
      EXPECT_NEAR(out[0][0], 0.25 * kSixDbGain, 1e-12);
      EXPECT_NEAR(out[1][255], 0.25 * kSixDbGain, 1e-12);
    } else {
      auto in = Constant32(2, 256, 0.25f);
      std::vector<std::vector<float>> out;
      ASSERT_EQ(plugin->Process(in, out, 256, &changes), kResultOk);
      // The float path is checked with a looser tolerance than the double path.
      EXPECT_NEAR(out[0][0], 0.25 * kSixDbGain, 1e-6);
      EXPECT_NEAR(out[1][255], 0.25 * kSixDbGain, 1e-6);
    }
    // The processor's change reaches the controller's value.
    EXPECT_NEAR(plugin->Controller()->getParamNormalized(kGain), kSixDbNormalized, 1e-12);
  }
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  // 2 is neither of the two sample sizes accepted above.
  EXPECT_EQ(plugin->Processor()->canProcessSampleSize(2), kResultFalse);
}

TEST_F(BundleTest, ZeroSampleProcessFlushesParameters) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->Start(44100.0, 64, 2, false, false));
  ferrolith::host::ParameterChangeList changes;
  changes.Add(kMode, 0, 1.0);
  std::vector<std::vector<float>> none, out;
  // A call with zero frames and no buffers still applies the queued changes.
  EXPECT_EQ(plugin->Process(none, out, 0, &changes), kResultOk);
  EXPECT_EQ(plugin->Controller()->getParamNormalized(kMode), 1.0);
}

TEST_F(BundleTest, BlocksLargerThanTheSetUpSizeAreProcessedWhole) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->Start(48000.0, 100, 2, true, false));
  ferrolith::host::ParameterChangeList changes;
  changes.Add(kGain, 0, kSixDbNormalized);
  auto in = Constant64(2, 1050, 0.5);
  std::vector<std::vector<double>> out;
  ASSERT_EQ(plugin->Process(in, out, 1050, &changes), kResultOk);
  // Checks both sides of the 100-sample set-up size and the last frame of the 1050.
  for (size_t i : {size_t{0}, size_t{99}, size_t{100}, size_t{1049}}) EXPECT_NEAR(out[0][i], 0.5 * kSixDbGain, 1e-12);
}

TEST_F(BundleTest, MonoProcessingUsesOneChannel) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->Start(48000.0, 64, 1, false, false));
  SpeakerArrangement arr = 0;
  EXPECT_EQ(plugin->Processor()->getBusArrangement(kOutput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kMono);
  auto in = Constant32(1, 64, 0.5f);
  std::vector<std::vector<float>> out;
  ASSERT_EQ(plugin->Process(in, out, 64), kResultOk);
  // The default gain of 0.5 normalized is 0 dB, so mono passes at unity.
  EXPECT_NEAR(out[0][63], 0.5, 1e-7);
}

TEST_F(BundleTest, BusArrangementsOfferedByTheHost) {
  struct Case {
    SpeakerArrangement in, out;
    tresult result;
  };
  const Case cases[] = {
      {SpeakerArr::kStereo, SpeakerArr::kStereo, kResultTrue},
      {SpeakerArr::kMono, SpeakerArr::kMono, kResultTrue},
      {SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse},
      {SpeakerArr::k51, SpeakerArr::k51, kResultFalse},
  };
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  for (auto t : cases) EXPECT_EQ(plugin->Processor()->setBusArrangements(&t.in, 1, &t.out, 1), t.result);
  SpeakerArrangement arr = SpeakerArr::kStereo;
  // Two output arrangements are offered where only one output bus exists.
  EXPECT_EQ(plugin->Processor()->setBusArrangements(&arr, 1, &arr, 2), kResultFalse);

  // Ardour proposes its track's layout and expects it taken; the buses stay as they were.
  ferrolith::host::HostApplication ardour("Ardour 7.3");
  // A host application with this name gets true even for 5.1, while the input arrangement stays
  // stereo.
  auto inArdour = Create(&ardour);
  ASSERT_TRUE(inArdour);
  SpeakerArrangement six = SpeakerArr::k51;
  EXPECT_EQ(inArdour->Processor()->setBusArrangements(&six, 1, &six, 1), kResultTrue);
  EXPECT_EQ(inArdour->Processor()->getBusArrangement(kInput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kStereo);
}

TEST_F(BundleTest, BusesAreOneMainAudioInputAndOutput) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  IComponent* c = plugin->Component();
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
  BusInfo bus{};
  ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.busType, kMain);
  EXPECT_EQ(bus.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  EXPECT_EQ(ferrolith::host::ToUtf8(bus.name), "Output");
  // Only one output bus exists, so index 1 is invalid.
  EXPECT_EQ(c->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
}

TEST_F(BundleTest, BypassParameterSwitchesAboveOneHalf) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->Start(48000.0, 32, 2, false, false));
  std::vector<std::vector<float>> none, out;
  const struct {
    double value;
    double expected;
  } steps[] = {{0.5, 0.0}, {0.51, 1.0}, {1.0, 1.0}, {0.2, 0.0}};
  for (const auto& s : steps) {
    ferrolith::host::ParameterChangeList changes;
    changes.Add(kBypassId, 0, s.value);
    ASSERT_EQ(plugin->Process(none, out, 0, &changes), kResultOk);
    EXPECT_EQ(plugin->Controller()->getParamNormalized(kBypassId), s.expected) << s.value;
  }
}

} // namespace vst3test
