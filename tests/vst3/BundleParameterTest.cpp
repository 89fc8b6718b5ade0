// Parameters as a host lists and converts them: descriptions, units, the bypass parameter,
// plain/normalised values and texts.

#include <cmath>

#include "BundleFixture.h"
#include "Utf16Text.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace vst3test {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ferrolith::host::ToUtf8;

TEST_F(BundleTest, ParametersAreDescribedFromThePluginsDeclarations) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  const auto params = plugin->Parameters();
  // The extra entry is the bypass parameter.
  ASSERT_EQ(params.size(), static_cast<size_t>(kNumParams + 1));

  struct Expected {
    const char* title;
    const char* units;
    int32 steps;
    double defaultNormalized;
    int32 flags;
    UnitID unit;
  };
  const Expected expected[] = {
      {"Gain", "dB", 0, 0.5, ParameterInfo::kCanAutomate, 1},
      {"Mode", "", 2, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsList, 2},
      {"Mix", "%", 100, 1.0, ParameterInfo::kCanAutomate, 1},
      {"Scale", "x", 0, 1.0 / 3.0, 0, kRootUnitId},
      {"Drive", "x", 0, std::sqrt(0.1), ParameterInfo::kCanAutomate, 2},
      {"Latency", "smp", 1000, 0.0, 0, kRootUnitId},
      {"Bypass", "", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, kRootUnitId},
  };
  for (size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    // Ids 0..5 come in order, then the bypass with its own id.
    EXPECT_EQ(params[i].id, i < kNumParams ? static_cast<ParamID>(i) : kBypassId);
    EXPECT_EQ(ToUtf8(params[i].title), expected[i].title);
    EXPECT_EQ(ToUtf8(params[i].units), expected[i].units);
    EXPECT_EQ(params[i].stepCount, expected[i].steps);
    EXPECT_NEAR(params[i].defaultNormalizedValue, expected[i].defaultNormalized, 1e-12);
    EXPECT_EQ(params[i].flags, expected[i].flags);
    EXPECT_EQ(params[i].unitId, expected[i].unit);
  }
  ParameterInfo info{};
  // Index kNumParams + 1 (7) is one past the list, and -1 is below it; both are refused.
  EXPECT_EQ(plugin->Controller()->getParameterInfo(kNumParams + 1, info), kInvalidArgument);
  EXPECT_EQ(plugin->Controller()->getParameterInfo(-1, info), kInvalidArgument);
}

// Gain is the first parameter and opens Main (unit 1); Mode is next and opens Shape (unit 2). Both
// units hang below Root.
TEST_F(BundleTest, UnitsFollowTheGroupsInOrderOfTheirFirstParameter) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  IUnitInfo* units = nullptr;
  ASSERT_EQ(plugin->Controller()->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
  ASSERT_EQ(units->getUnitCount(), 3);
  const char* names[] = {"Root", "Main", "Shape"};
  for (int32 i = 0; i < 3; ++i) {
    UnitInfo info{};
    ASSERT_EQ(units->getUnitInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, i);
    EXPECT_EQ(ToUtf8(info.name), names[i]);
    EXPECT_EQ(info.parentUnitId, i == 0 ? kNoParentUnitId : kRootUnitId);
    EXPECT_EQ(info.programListId, kNoProgramListId);
  }
  UnitInfo info{};
  EXPECT_EQ(units->getUnitInfo(3, info), kInvalidArgument);
  EXPECT_EQ(units->getProgramListCount(), 0);
  units->release();
}

TEST_F(BundleTest, SelectedUnitIsKeptWhenItExistsAndRefusedOtherwise) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  IUnitInfo* units = nullptr;
  ASSERT_EQ(plugin->Controller()->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
  EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);
  struct Step {
    UnitID select;
    tresult result;
    UnitID selected;
  };
  // A refused selection, whether unit 3 or -1, leaves the previous selection (2) in place.
  const Step steps[] = {{2, kResultOk, 2},
                        {3, kResultFalse, 2},
                        {-1, kResultFalse, 2},
                        {1, kResultOk, 1},
                        {kRootUnitId, kResultOk, kRootUnitId}};
  for (const auto& t : steps) {
    EXPECT_EQ(units->selectUnit(t.select), t.result) << t.select;
    EXPECT_EQ(units->getSelectedUnit(), t.selected) << t.select;
  }
  units->release();
}

TEST_F(BundleTest, PlainAndNormalisedValuesConvertThroughTheParametersShape) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  IEditController* c = plugin->Controller();
  struct Case {
    ParamID id;
    double normalized;
    double plain;
  };
  // Each case is checked both ways. Gain is linear: -24 + 0.625 * 48 = 6. Drive is 10 * n^2, so
  // 0.5 gives 2.5. Mode has 2 steps, so 0.5 gives 1. Mix is n * 100.
  const Case cases[] = {
      {kGain, 0.0, -24.0}, {kGain, 0.5, 0.0},   {kGain, 0.625, 6.0},     {kGain, 1.0, 24.0},
      {kDrive, 0.5, 2.5},  {kDrive, 1.0, 10.0}, {kMode, 0.5, 1.0},       {kMode, 1.0, 2.0},
      {kMix, 0.25, 25.0},  {kScale, 0.0, 0.5},  {kLatency, 1.0, 1000.0}, {kBypassId, 1.0, 1.0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "id " << t.id << " normalized " << t.normalized);
    EXPECT_NEAR(c->normalizedParamToPlain(t.id, t.normalized), t.plain, 1e-9);
    EXPECT_NEAR(c->plainParamToNormalized(t.id, t.plain), t.normalized, 1e-9);
  }
  // Out-of-range and stepped inputs land on the range and the steps.
  EXPECT_NEAR(c->plainParamToNormalized(kGain, 100.0), 1.0, 1e-12);
  // 0.4 * 2 = 0.8 rounds to step 1.
  EXPECT_NEAR(c->normalizedParamToPlain(kMode, 0.4), 1.0, 1e-12);
  // Exactly one half stays off; only values above it turn the bypass on.
  EXPECT_NEAR(c->normalizedParamToPlain(kBypassId, 0.5), 0.0, 1e-12);
}

TEST_F(BundleTest, ValuesConvertToAndFromTexts) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  struct ToText {
    ParamID id;
    double normalized;
    const char* text;
  };
  const ToText toText[] = {
      {kGain, 0.75, "12.0"}, {kGain, 0.0, "-24.0"},  {kMode, 0.5, "Hard"},    {kMix, 0.0, "Dry"},
      {kMix, 0.5, "50"},     {kBypassId, 1.0, "On"}, {kBypassId, 0.0, "Off"},
  };
  for (const auto& t : toText) EXPECT_EQ(plugin->ValueText(t.id, t.normalized), t.text) << t.text;

  struct FromText {
    ParamID id;
    const char* text;
    tresult result;
    double normalized;
  };
  const FromText fromText[] = {
      {kGain, "6.0", kResultOk, 0.625},  {kGain, "+6", kResultOk, 0.625}, {kMode, "Tube", kResultOk, 1.0},
      {kMix, "Dry", kResultOk, 0.0},     {kMix, "30", kResultOk, 0.3},    {kGain, "loud", kResultFalse, 0.0},
      {kBypassId, "On", kResultOk, 1.0},
  };
  for (const auto& t : fromText) {
    String128 text{};
    iplug::vst3::CopyToString128(t.text, text);
    // Set to a value the plug-in never returns, so it shows whether the call wrote anything.
    ParamValue normalized = -1.0;
    EXPECT_EQ(plugin->Controller()->getParamValueByString(t.id, text, normalized), t.result) << t.text;
    if (t.result == kResultOk) {
      EXPECT_NEAR(normalized, t.normalized, 1e-12) << t.text;
    }
  }
}

TEST_F(BundleTest, UnitTextIsDroppedWhileTheValueShowsAWord) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->Controller()->setParamNormalized(kMix, 0.0), kResultOk); // "Dry"
  ParameterInfo info{};
  ASSERT_EQ(plugin->Controller()->getParameterInfo(kMix, info), kResultOk);
  // While Mix shows "Dry", its reported units are empty rather than its declared "%".
  EXPECT_EQ(ToUtf8(info.units), "");
}

TEST_F(BundleTest, ControllerValuesFollowTheHost) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  IEditController* c = plugin->Controller();
  EXPECT_EQ(c->setParamNormalized(kGain, 0.75), kResultOk);
  EXPECT_NEAR(c->getParamNormalized(kGain), 0.75, 1e-12);
  EXPECT_EQ(c->setParamNormalized(kMode, 0.4), kResultOk);
  // 0.4 lies nearest 0.5 among Mode's values 0, 0.5 and 1.
  EXPECT_NEAR(c->getParamNormalized(kMode), 0.5, 1e-12); // snapped to the step
  EXPECT_EQ(c->setParamNormalized(999, 0.5), kInvalidArgument);
  // The bypass starts off.
  EXPECT_EQ(c->getParamNormalized(kBypassId), 0.0);
}

// Steinberg's validator sets the bypass through the controller and reads it straight back.
TEST_F(BundleTest, ControllerReadsBackWhatItWasToldForEveryParameterTheBypassIncluded) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  IEditController* c = plugin->Controller();
  for (const auto& info : plugin->Parameters()) {
    // A value a host reaches through the plug-in's own conversion lies on the parameter's steps.
    const double told = c->plainParamToNormalized(info.id, c->normalizedParamToPlain(info.id, 0.7));
    EXPECT_EQ(c->setParamNormalized(info.id, told), kResultOk) << info.id;
    EXPECT_NEAR(c->getParamNormalized(info.id), told, 1e-12) << info.id;
  }
  struct Bypass {
    double told;
    double readBack;
  };
  // Values below and above one half are stored as 0 and 1, not as told.
  for (const auto& t : {Bypass{0.0, 0.0}, Bypass{1.0, 1.0}, Bypass{0.4, 0.0}, Bypass{0.6, 1.0}}) {
    EXPECT_EQ(c->setParamNormalized(kBypassId, t.told), kResultOk) << t.told;
    EXPECT_EQ(c->getParamNormalized(kBypassId), t.readBack) << t.told;
  }
  EXPECT_EQ(c->setParamNormalized(kBypassId, std::nan("")), kInvalidArgument);
  // NaN is refused, and the 1.0 from the last table step stays.
  EXPECT_EQ(c->getParamNormalized(kBypassId), 1.0);
}

} // namespace vst3test
