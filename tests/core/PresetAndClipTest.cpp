/*
 * Exercises an instance's services beyond audio: the factory preset list and applying a preset,
 * saving a default preset that later instances start from, saving, loading and rescanning preset
 * files, copying, pasting, resetting, saving and loading a stage's clip response, the update check
 * and the about text. CoreServices builds a fresh instance per test and deletes its data folder
 * afterwards, so presets and files written by one test cannot change the starting state of the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ClipResponseSet.h"
#include "FactoryPresetTable.h"
#include "Ferrolith.h"
#include "ParamIds.h"

using namespace ferrolith;

namespace {

namespace fs = std::filesystem;

struct CoreServices : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}};
  // Without this a saved default preset would change every instance built by later tests.
  void TearDown() override { fs::remove_all(plug.Paths().DataFolderPath()); }
};

TEST_F(CoreServices, FactoryPresetsAreBuiltInGroupOrder) {
  const auto& lists = plug.PresetLists();
  ASSERT_EQ(lists.factory.size(), static_cast<size_t>(kNumFactoryPresets));
  EXPECT_EQ(lists.defaultRecord.name, "Init");
  EXPECT_EQ(lists.factory.front().name, "Init");
  for (size_t i = 1; i < lists.factory.size(); ++i)
    EXPECT_LE(lists.factory[i - 1].group, lists.factory[i].group) << lists.factory[i].name;
  // GetPreset(0) names the current preset: "Init" after construction, the applied preset's name
  // after applying one.
  EXPECT_EQ(plug.GetPreset(0)->name, "Init");
}

TEST_F(CoreServices, ApplyingAFactoryPresetChangesOnlyListedParameters) {
  plug.GetParam(kGUIScale)->Set(2.0);
  const auto& preset = plug.PresetLists().factory.back();
  plug.ApplyPresetRecord(preset, true);
  // The GUI scale keeps 2.0 because the applied preset does not list it.
  EXPECT_DOUBLE_EQ(plug.GetParam(kGUIScale)->Value(), 2.0);
  EXPECT_EQ(plug.GetPreset(0)->name, preset.name);
}

TEST_F(CoreServices, DefaultPresetSetsTheStartingStateOfNewInstances) {
  plug.GetParam(kGUIScale)->Set(1.5);
  plug.GetParam(kClip0Ceiling_dBFS)->Set(-6.0);
  ASSERT_TRUE(plug.SaveDefaultPreset());
  // A new instance reads the saved default preset from the data folder while it is constructed.
  Ferrolith next{iplug::InstanceInfo{}};
  EXPECT_DOUBLE_EQ(next.Settings().guiScale, 1.5);
  // Both the parameter and its mirror in the settings start from the saved value.
  EXPECT_DOUBLE_EQ(next.GetParam(kClip0Ceiling_dBFS)->Value(), -6.0);
  EXPECT_DOUBLE_EQ(next.Settings().clipStage[0].ceilingP_dBFS, -6.0);
}

TEST_F(CoreServices, ABadPresetFileChangesNothing) {
  const std::string path = plug.Paths().DataFolderPath() + "/broken.ovs";
  // The file stops inside its root element, so it cannot be parsed.
  std::ofstream(path) << "<Preset><Param name=\"Clip0 ceiling P\" val=\"-3\"";
  plug.GetParam(kClip0Ceiling_dBFS)->Set(-1.0);
  EXPECT_FALSE(plug.LoadPresetFile(path));
  // A missing file fails as well, and neither failure touches the current value.
  EXPECT_FALSE(plug.LoadPresetFile(path + ".missing"));
  EXPECT_DOUBLE_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -1.0);
}

TEST_F(CoreServices, PresetFilesRoundTrip) {
  const std::string path = plug.Paths().DataFolderPath() + "/Loud.ovs";
  plug.GetParam(kClip0InputVolume_dB)->Set(7.5);
  ASSERT_TRUE(plug.SavePresetFile(path));
  Ferrolith other{iplug::InstanceInfo{}};
  ASSERT_TRUE(other.LoadPresetFile(path));
  EXPECT_DOUBLE_EQ(other.GetParam(kClip0InputVolume_dB)->Value(), 7.5);
  EXPECT_DOUBLE_EQ(other.Settings().clipStage[0].inputVolume_dB, 7.5);
  other.RescanUserPresets();
  // Rescanning lists the one file in the data folder under its name without extension.
  ASSERT_EQ(other.PresetLists().user.size(), 1u);
  EXPECT_EQ(other.PresetLists().user[0].name, "Loud");
}

TEST_F(CoreServices, ClipSettingsTravelBetweenInstancesAndStages) {
  plug.GetParam(ClipParamIdx(0, kClipModeOffset))->Set(4);
  plug.GetParam(kClip0AdvancedB_pct)->Set(12.5);
  // The copy is taken from stage 0 of one instance and pasted into stage 2 of another.
  plug.CopyClipResponse(0);
  Ferrolith other{iplug::InstanceInfo{}};
  other.PasteClipResponse(2);
  EXPECT_EQ(other.Settings().clipStage[2].mode, 4);
  // Offset 12 holds the advanced B value set through stage 0's parameter.
  EXPECT_DOUBLE_EQ(other.GetParam(ClipParamIdx(2, 12))->Value(), 12.5);
  other.ResetClipResponse(2);
  // Resetting returns the stage's mode to 0.
  EXPECT_EQ(other.Settings().clipStage[2].mode, 0);

  const std::string file = plug.Paths().DataFolderPath() + "/hard.clp";
  ASSERT_TRUE(plug.SaveClipResponseFile(0, file));
  ASSERT_TRUE(other.LoadClipResponseFile(1, file));
  // The stage record's advancedPB_pct mirrors the advanced B parameter.
  EXPECT_DOUBLE_EQ(other.Settings().clipStage[1].advancedPB_pct, 12.5);
  other.ScanClipResponseFiles();
  ASSERT_EQ(other.ClipFileList().Entries().size(), 1u);
  // The saved "hard.clp" is listed as "hard".
  EXPECT_EQ(other.ClipFileList().Entries()[0].displayName, "hard");
}

TEST_F(CoreServices, UpdateCheckWithoutAServiceSendsNothing) {
  // With no update service available the check reports kServiceNotAvailable.
  EXPECT_EQ(plug.CheckForUpdate(), UpdateCheckResult::kServiceNotAvailable);
}

TEST_F(CoreServices, AboutTextNamesTheHostAndBackEnd) {
  plug.SetHostInfo("Ardour 7.3", 0);
  const std::string about = plug.AboutText();
  // The host name passed to SetHostInfo appears in the text, as does the Cairo back end.
  EXPECT_NE(about.find("Ardour"), std::string::npos) << about;
  EXPECT_NE(about.find("Cairo"), std::string::npos) << about;
}

} // namespace
