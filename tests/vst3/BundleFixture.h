/*
 * Gives each test a freshly loaded test bundle and a way to create hosted instances of its audio
 * module. SetUp loads the module and finds the audio module class, and it stops the test if either
 * step fails. Create then builds an instance of that class. It uses the fixture's host application
 * as context unless the caller passes another. Constant32 and Constant64 build channel-by-frame
 * buffers filled with one value.
 */
#pragma once
// Loads the test bundle like a host and creates initialised instances of its plug-in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "Vst3Module.h"

namespace vst3test {

// Parameter ids of the test plug-in.
enum { kGain = 0, kMode, kMix, kScale, kDrive, kLatency, kNumParams };
// Lies outside the enum's 0..kNumParams-1 range; the plug-in lists it after them.
constexpr Steinberg::Vst::ParamID kBypassId = 65536;

class BundleTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    module = ferrolith::host::Vst3Module::Load(FERROLITH_TEST_BUNDLE, error);
    ASSERT_TRUE(module) << error;
    ASSERT_TRUE(module->FindAudioModule(classInfo));
  }

  std::unique_ptr<ferrolith::host::HostedPlugin> Create(Steinberg::FUnknown* context = nullptr) {
    std::string error;
    auto plugin =
        ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, context ? context : &hostApp, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
  }

  static std::vector<std::vector<float>> Constant32(int channels, int frames, float value) {
    return std::vector<std::vector<float>>(static_cast<size_t>(channels),
                                           std::vector<float>(static_cast<size_t>(frames), value));
  }
  static std::vector<std::vector<double>> Constant64(int channels, int frames, double value) {
    return std::vector<std::vector<double>>(static_cast<size_t>(channels),
                                            std::vector<double>(static_cast<size_t>(frames), value));
  }

  ferrolith::host::HostApplication hostApp{"Binding Test Host"};
  std::unique_ptr<ferrolith::host::Vst3Module> module;
  Steinberg::PClassInfo2 classInfo;
};

} // namespace vst3test
