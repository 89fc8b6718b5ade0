/*
 * Checks that OnParameterChange routes each parameter's stored value into the matching field of
 * the settings mirror returned by Settings(). It covers per-stage clip fields, an editor change of
 * every parameter index, crossover ordering, unknown indices and sources, GUI-scale commands
 * without an editor, and preset recall. Each change is made by setting the IParam first and then
 * dispatching with a source, because the dispatcher reads the value from the parameter.
 */
#include <gtest/gtest.h>

#include "Ferrolith.h"
#include "ParamIds.h"
#include "SettingsMirror.h"

using namespace ferrolith;

namespace {

struct DispatcherFixture : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}};
  // The value must be stored before dispatch, since OnParameterChange receives only the index and
  // the source.
  void Set(int idx, double value, int source) {
    plug.GetParam(idx)->Set(value);
    plug.OnParameterChange(idx, source, -1);
  }
};

TEST_F(DispatcherFixture, StageChangesReachTheirOwnStageMirror) {
  Set(ClipParamIdx(2, kClipCeilingPOffset), -3.5, iplug::kUI);
  Set(ClipParamIdx(3, kClipModeOffset), 4, iplug::kHost);
  EXPECT_DOUBLE_EQ(plug.Settings().clipStage[2].ceilingP_dBFS, -3.5);
  EXPECT_DOUBLE_EQ(plug.Settings().clipStage[0].ceilingP_dBFS, 0.0);
  EXPECT_EQ(plug.Settings().clipStage[3].mode, 4);
}

// The saturation types included: every parameter has a mirror field, and an editor change of
// any of them reaches it.
TEST_F(DispatcherFixture, EveryParameterReachesItsMirrorField) {
  for (int idx = 0; idx < kParamCount; ++idx) {
    iplug::IParam& param = *plug.GetParam(idx);
    // Enums step to the next index and wrap after the last; other types take the value at
    // normalized 0.3. The assertion that the value differs from the current one ensures an ignored
    // change cannot pass.
    const double value =
        param.Type() == iplug::IParam::kTypeEnum ? (param.Int() + 1) % (param.NSteps() + 1) : param.FromNormalized(0.3);
    ASSERT_NE(value, param.Value()) << param.GetName();
    Set(idx, value, iplug::kUI);
    GlobalSettings settings = plug.Settings();
    const MirrorField field = MirrorFieldOf(settings, idx);
    if (field.asInt) EXPECT_EQ(*field.asInt, static_cast<int32_t>(value)) << param.GetName();
    else EXPECT_EQ(field.Get(), value) << param.GetName();
  }
  EXPECT_EQ(plug.Settings().clipStage[1].satType, 1);
}

// Both frequencies are stored, but only the upper is dispatched. The first call brings the lower
// to 500 and leaves the upper at 3000; a second call is needed to reach 5000.
TEST_F(DispatcherFixture, CrossoverHandlerCatchesUpTheLowerFrequencyFirst) {
  plug.GetParam(kMB0CrossOverFreq)->Set(500.0);
  plug.GetParam(kMB1CrossOverFreq)->Set(5000.0);
  plug.OnParameterChange(kMB1CrossOverFreq, iplug::kUI, -1);
  EXPECT_DOUBLE_EQ(plug.Settings().mb0CrossOverFreq, 500.0);
  EXPECT_DOUBLE_EQ(plug.Settings().mb1CrossOverFreq, 3000.0);
  plug.OnParameterChange(kMB1CrossOverFreq, iplug::kUI, -1);
  EXPECT_DOUBLE_EQ(plug.Settings().mb1CrossOverFreq, 5000.0);
}

// Indices 150, -1 and 500 and source 7 change nothing. A host change of the GUI scale is ignored
// too, and only a preset recall applies it.
TEST_F(DispatcherFixture, UnknownIndicesAndSourcesChangeNothing) {
  const GlobalSettings before = plug.Settings();
  plug.OnParameterChange(150, iplug::kUI, -1);
  plug.OnParameterChange(-1, iplug::kUI, -1);
  plug.OnParameterChange(500, iplug::kHost, 0);
  plug.GetParam(kGUIScale)->Set(2.0);
  plug.OnParameterChange(kGUIScale, iplug::kHost, 0);
  plug.OnParameterChange(kGUIScale, 7, -1);
  EXPECT_EQ(plug.Settings().guiScale, before.guiScale);
  plug.OnParameterChange(kGUIScale, iplug::kPresetRecall, -1);
  EXPECT_EQ(plug.Settings().guiScale, 2.0);
}

TEST_F(DispatcherFixture, WithoutAnEditorSideNoGraphicsIsOfferedAndScaleCommandsDoNothing) {
  EXPECT_FALSE(plug.HasEditor());
  for (const int action : {kActionGUIScaleFromWindow, kActionGUIScaleToggle, kActionGUIScaleMin})
    plug.OnParameterChange(action, iplug::kUI, -1);
  plug.OnTimer();
  EXPECT_DOUBLE_EQ(plug.GetParam(kGUIScale)->Value(), 1.0);
  EXPECT_DOUBLE_EQ(plug.Settings().guiScale, 1.0);
}

// The values are stored without any per-parameter dispatch, so this single recall call alone must
// carry them into the mirrors.
TEST_F(DispatcherFixture, RecallPassesEveryParameterIntoTheMirrors) {
  plug.GetParam(kEnableMultiBand)->Set(1);
  plug.GetParam(kActiveBand)->Set(2);
  plug.GetParam(ClipParamIdx(0, kClipMixOffset))->Set(40.0);
  plug.OnAllParametersChanged(iplug::kPresetRecall);
  EXPECT_EQ(plug.Settings().enableMultiBand, 1);
  EXPECT_EQ(plug.Settings().activeBand, 2);
  EXPECT_DOUBLE_EQ(plug.Settings().clipStage[0].mix_pct, 40.0);
}

} // namespace
