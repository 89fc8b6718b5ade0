#pragma once
// A suite driving the product bundle through the VST3 interfaces: the bundle loaded once per
// suite, and each test's instance of its audio class created by the test (`plugin`).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "Vst3Module.h"

template <typename Case>
class ProductBundleTest : public ::testing::TestWithParam<Case> {
protected:
  static void SetUpTestSuite() {
    std::string error;
    module = ferrolith::host::Vst3Module::Load(FERROLITH_PRODUCT_BUNDLE, error);
  }
  static void TearDownTestSuite() { module.reset(); }

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(FERROLITH_PRODUCT_BUNDLE)) << "the product bundle is not built";
    ASSERT_TRUE(module) << "the product bundle does not load";
    ASSERT_TRUE(module->FindAudioModule(classInfo));
  }

  Steinberg::Vst::ParamID Id(const std::string& title) const {
    Steinberg::Vst::ParameterInfo info{};
    EXPECT_TRUE(plugin->FindParameter(title, info)) << title;
    return info.id;
  }

  static inline std::unique_ptr<ferrolith::host::Vst3Module> module;
  ferrolith::host::HostApplication host{"Ferrolith Test Host"};
  Steinberg::PClassInfo2 classInfo;
  std::unique_ptr<ferrolith::host::HostedPlugin> plugin;
};
