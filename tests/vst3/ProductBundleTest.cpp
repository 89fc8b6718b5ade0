// The product's own bundle, loaded like a host loads it: what its factory reports, its 151
// parameters, processing and stored state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ByteStream.h"
#include "HostApplication.h"
#include "HostedPlugin.h"
#include "IPluginCompatibility.h"
#include "Vst3Module.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Writes the 16 bytes in order as 32 uppercase hex digits. Casting through unsigned char keeps a
// byte such as 0xF2 printing as "F2" instead of sign-extending. The 3-char buffer holds exactly
// two digits and the terminator.
std::string Hex(const TUID cid) {
  std::string text;
  char digits[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(cid[i]));
    text += digits;
  }
  return text;
}

// Each test loads the bundle afresh in SetUp and finds its audio module class. Create then builds
// a hosted instance from that factory and cid against the fixture's host application.
class ProductBundleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Checking existence first gives a plain message when the bundle is missing, and an ASSERT
    // failure in SetUp skips the test body.
    ASSERT_TRUE(std::filesystem::exists(FERROLITH_PRODUCT_BUNDLE)) << "the product bundle is not built";
    std::string error;
    module = ferrolith::host::Vst3Module::Load(FERROLITH_PRODUCT_BUNDLE, error);
    ASSERT_TRUE(module) << error;
    // FindAudioModule fills classInfo, and Create depends on its cid.
    ASSERT_TRUE(module->FindAudioModule(classInfo));
  }
  // This uses EXPECT because gtest allows ASSERT only in functions returning void. Callers ASSERT
  // on the returned pointer themselves.
  std::unique_ptr<ferrolith::host::HostedPlugin> Create() {
    std::string error;
    auto plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &host, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
  }

  ferrolith::host::HostApplication host{"Ferrolith Test Host"};
  std::unique_ptr<ferrolith::host::Vst3Module> module;
  PClassInfo2 classInfo;
};

// Checks the factory's vendor and flags, then exactly two classes in a fixed order, audio module
// first. Every field the two share must match, and the compatibility class must report JSON naming
// the audio module.
TEST_F(ProductBundleTest, FactoryReportsTheProductsClasses) {
  PFactoryInfo info;
  ASSERT_EQ(module->Factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Orvelon");
  EXPECT_EQ(info.flags, 16);
  const auto classes = module->Classes();
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(Hex(classes[0].cid), "F2AEE70D00DE4F4E4F72766C46726C74");
  EXPECT_EQ(Hex(classes[1].cid), "F2AEE70F00DE4F4F4F72766C46726C74");
  EXPECT_STREQ(classes[0].category, "Audio Module Class");
  EXPECT_STREQ(classes[1].category, "Plugin Compatibility Class");
  for (const auto& c : classes) {
    EXPECT_STREQ(c.name, "Ferrolith");
    EXPECT_EQ(c.classFlags, 2u);
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(c.version, "1.1.1");
    EXPECT_STREQ(c.sdkVersion, "VST 3.7.11");
  }

  // The compatibility class is created straight from the factory and released as soon as it has
  // written.
  IPluginCompatibility* compat = nullptr;
  ASSERT_EQ(module->Factory()->createInstance(classes[1].cid, IPluginCompatibility::iid,
                                              reinterpret_cast<void**>(&compat)),
            kResultOk);
  ferrolith::host::ByteStream json;
  EXPECT_EQ(compat->getCompatibilityJSON(&json), kResultOk);
  compat->release();
  // The JSON must arrive in a single write to the stream.
  EXPECT_EQ(json.WriteCalls(), 1);
  const std::string text(json.Bytes().begin(), json.Bytes().end());
  // rfind with start position 0 can only match at the very beginning. So this requires the text to
  // open with the audio module's cid as "New", followed by the start of its "Old" list.
  EXPECT_EQ(text.rfind("[{\"New\": \"" + Hex(classes[0].cid) + "\", \"Old\" : [\"", 0), 0u) << text;
}

// Ids 0 to 149 must be contiguous and in order. The bypass follows at index 150 with id 65536,
// away from that range. Every default must lie within [0, 1] and give non-empty display text.
TEST_F(ProductBundleTest, HostSees150ParametersAndTheBypass) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  const auto params = plugin->Parameters();
  ASSERT_EQ(params.size(), 151u);
  for (ParamID i = 0; i < 150; ++i) EXPECT_EQ(params[i].id, i);
  EXPECT_EQ(params[150].id, 65536u);
  EXPECT_NE(params[150].flags & ParameterInfo::kIsBypass, 0);
  for (const auto& p : params) {
    EXPECT_GE(p.defaultNormalizedValue, 0.0);
    EXPECT_LE(p.defaultNormalizedValue, 1.0);
    EXPECT_FALSE(plugin->ValueText(p.id, p.defaultNormalizedValue).empty()) << p.id;
  }
}

// Covers four cases, stereo and mono each in 32-bit and 64-bit, with a fresh instance for each.
// Each case runs four blocks of 256 frames at 48 kHz, and every output sample must be finite.
TEST_F(ProductBundleTest, ProcessesStereoAndMonoIn32And64Bit) {
  for (const int channels : {2, 1}) {
    for (const bool use64 : {false, true}) {
      auto plugin = Create();
      ASSERT_TRUE(plugin);
      ASSERT_TRUE(plugin->Start(48000.0, 256, channels, use64, false));
      // The input is a sine of amplitude 0.5 advancing 0.05 rad per sample, and the same signal
      // goes to every channel. out starts empty and is read only after Process.
      std::vector<std::vector<double>> in(static_cast<size_t>(channels), std::vector<double>(256)), out;
      for (auto& ch : in)
        for (size_t i = 0; i < ch.size(); ++i) ch[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
      for (int block = 0; block < 4; ++block) {
        if (use64) {
          ASSERT_EQ(plugin->Process(in, out, 256), kResultOk);
          for (const auto& ch : out)
            for (double v : ch) ASSERT_TRUE(std::isfinite(v));
        } else {
          // The 32-bit path converts the same double input to float on every block.
          std::vector<std::vector<float>> in32(in.size()), out32;
          for (size_t c = 0; c < in.size(); ++c) in32[c].assign(in[c].begin(), in[c].end());
          ASSERT_EQ(plugin->Process(in32, out32, 256), kResultOk);
          for (const auto& ch : out32)
            for (float v : ch) ASSERT_TRUE(std::isfinite(v));
        }
      }
    }
  }
}

TEST_F(ProductBundleTest, StateRoundTripsIntoASecondInstance) {
  auto first = Create();
  auto second = Create();
  ASSERT_TRUE(first && second);
  // Every parameter away from its default, so that one the state leaves out cannot pass as
  // restored by the second instance's default.
  const auto params = first->Parameters();
  // A default below 0.5 goes to 0.8 and any other goes to 0.2, so each value ends at least 0.3
  // from its default. For example, a default of 0.5 becomes 0.2.
  for (ParamID id = 0; id < 150; ++id)
    first->Controller()->setParamNormalized(id, params[id].defaultNormalizedValue < 0.5 ? 0.8 : 0.2);
  // This confirms the controller kept each change, so the comparison below really tests
  // non-default values.
  for (ParamID id = 0; id < 150; ++id)
    ASSERT_NE(first->Controller()->getParamNormalized(id), params[id].defaultNormalizedValue) << id;
  std::vector<uint8_t> state;
  ASSERT_TRUE(first->GetState(state));
  ASSERT_FALSE(state.empty());
  ASSERT_EQ(second->SetState(state), kResultOk);
  // Stored values carry six decimals, far finer than any parameter's step.
  for (ParamID id = 0; id < 150; ++id)
    EXPECT_NEAR(second->Controller()->getParamNormalized(id), first->Controller()->getParamNormalized(id), 1e-7) << id;
  // Three bytes is too short for any state; both bad blobs are fed to an instance that already
  // holds a good state.
  EXPECT_EQ(second->SetState({1, 2, 3}), kResultFalse);
  EXPECT_EQ(second->SetState({1, 0, 0, 0}), kResultFalse) << "a bare bypass value is no state";
}

TEST_F(ProductBundleTest, ShipsTheManualWithItsPicturesAndTheChangeLog) {
  // The manual is read from Contents/Resources/manual/index.html inside the bundle, and an
  // unreadable file leaves the string empty.
  const std::filesystem::path resources = std::filesystem::path(FERROLITH_PRODUCT_BUNDLE) / "Contents" / "Resources";
  const std::filesystem::path manual = resources / "manual" / "index.html";
  std::stringstream html;
  html << std::ifstream(manual).rdbuf();
  ASSERT_FALSE(html.str().empty()) << manual;
  // Every picture the manual shows lies beside it in the bundle.
  const std::string text = html.str();
  // The pattern captures the double-quoted src of each img tag. Requiring whitespace before src
  // keeps an attribute such as data-src from matching.
  const std::regex image(R"re(<img[^>]*\ssrc="([^"]+)")re");
  int pictures = 0;
  // pictures grows with each match in the loop increment, so it counts every img found. Each src
  // is resolved relative to the manual's own directory.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), image); it != std::sregex_iterator(); ++it, ++pictures)
    EXPECT_TRUE(std::filesystem::is_regular_file(manual.parent_path() / (*it)[1].str())) << (*it)[1].str();
  EXPECT_GT(pictures, 0);

  std::stringstream changelog;
  changelog << std::ifstream(resources / "CHANGELOG.txt").rdbuf();
  // This is the same version the factory test expects from each class.
  EXPECT_NE(changelog.str().find("1.1.1"), std::string::npos) << "the change log names the version built";
}

} // namespace
