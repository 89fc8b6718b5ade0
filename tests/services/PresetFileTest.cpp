/*
 * Exercises .ovs preset XML through a PresetTestPlugin. SavePresetFile writes a file, and
 * ReadPresetFile parses and validates it into staged values without touching the plug-in.
 * ApplyStagedParameters then commits them, so a rejected file leaves every value and the preset
 * name unchanged. The tests cover six-decimal precision and defaults for listed parameters a file
 * omits. They also cover the listed-only option and the rejection of malformed or foreign files.
 * Finally, they check that saving never writes through a symlink, and that the default preset is
 * read and written in a given folder.
 */
#include "PresetFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ParamIds.h"
#include "PresetFileName.h"
#include "PresetTestPlugin.h"
#include "TempFolder.h"

using namespace ferrolith;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Loads as the preset action does: resolve first, then apply.
bool Load(PresetTestPlugin& plugin, const std::string& path, const StateReadOptions& options = {}) {
  // KeyTableIndices gives the parameters a preset governs.
  const std::vector<int32_t> listed = KeyTableIndices();
  const auto staged = ReadPresetFile(plugin, path, listed, options);
  // Applies only after a successful read, so a failed read changes nothing.
  if (staged) IXMLParameters::ApplyStagedParameters(plugin, *staged);
  return staged.has_value();
}

// A file of `source`'s current values with one text replaced.
std::string EditedPresetText(PresetTestPlugin& source, const std::string& from, const std::string& to) {
  // The temporary folder is removed on return, and only the text in memory survives.
  TempFolder temp;
  EXPECT_TRUE(SavePresetFile(source, temp / "p.ovs", "Edited"));
  std::string text = ReadText(temp / "p.ovs");
  const size_t at = text.find(from);
  // A missing marker fails the test but still returns the unedited text.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

} // namespace

TEST(PresetFile, SavedValuesReadBackToSixDecimals) {
  TempFolder temp;
  PresetTestPlugin source;
  source.GetParam(kGUIScale)->Set(2.5);
  source.GetParam(kMB1CrossOverFreq)->Set(4154.0);
  source.GetParam(kClip0Tone_pct + 30)->Set(40.9);
  source.GetParam(kOSMode)->Set(3);
  ASSERT_TRUE(SavePresetFile(source, temp / "My.Sound.ovs", PresetNameFromPath(temp / "My.Sound.ovs")));
  EXPECT_EQ(ReadText(temp / "My.Sound.ovs").rfind("<?xml", 0), 0u);

  PresetTestPlugin target;
  ASSERT_TRUE(Load(target, temp / "My.Sound.ovs"));
  const std::vector<double> expected = source.Values();
  const std::vector<double> actual = target.Values();
  // The tolerance is 1e-6 because values are written with six decimals. Every parameter saved is
  // applied on a full load, including unlisted ones like kGUIScale.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << "parameter " << i;
  // Preset 0 takes its name from the file's Preset element.
  EXPECT_EQ(target.GetPreset(0)->name, "My.Sound");
}

TEST(PresetFile, ListedParametersTheFileOmitsReturnToDefaultOthersStay) {
  TempFolder temp;
  WriteText(temp / "partial.ovs", "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n"
                                  "    <PluginVendor>Orvelon</PluginVendor>\n    <PluginName>Ferrolith</PluginName>\n"
                                  "    <PluginVersion>v1.1.1</PluginVersion>\n    <Preset name=\"Partial\">\n"
                                  "        <Parameter>\n            <Param name=\"Clip0 tone P\" val=\"12.500000\" />\n"
                                  "        </Parameter>\n    </Preset>\n</PresetXMLTree>\n");
  PresetTestPlugin plugin;
  // A listed parameter the file omits is reset to its default, which is 0.0 here.
  plugin.GetParam(kClip0Ceiling_dBFS)->Set(-6.0); // listed, not in the file
  plugin.GetParam(kGUIScale)->Set(2.0);           // not listed
  plugin.GetParam(kBypass_mode)->Set(1);          // not listed

  ASSERT_TRUE(Load(plugin, temp / "partial.ovs"));
  EXPECT_EQ(plugin.GetParam(kClip0Tone_pct)->Value(), 12.5);
  EXPECT_EQ(plugin.GetParam(kClip0Ceiling_dBFS)->Value(), 0.0);
  EXPECT_EQ(plugin.GetParam(kGUIScale)->Value(), 2.0);
  EXPECT_EQ(plugin.GetParam(kBypass_mode)->Value(), 1.0);
  EXPECT_EQ(plugin.GetPreset(0)->name, "Partial");
}

TEST(PresetFile, ListedOnlyReadLeavesUnlistedParametersAlone) {
  TempFolder temp;
  PresetTestPlugin source;
  source.GetParam(kGUIScale)->Set(3.0);
  source.GetParam(kClip0Tone_pct)->Set(33.3);
  ASSERT_TRUE(SavePresetFile(source, temp / "p.ovs", "P"));

  PresetTestPlugin target;
  const std::vector<int32_t> listed = KeyTableIndices();
  // The options ask for a listed-only read with this list, so kGUIScale keeps the target's 1.0
  // even though the file holds 3.0.
  ASSERT_TRUE(Load(target, temp / "p.ovs", {true, listed}));
  EXPECT_EQ(target.GetParam(kGUIScale)->Value(), 1.0);
  EXPECT_NEAR(target.GetParam(kClip0Tone_pct)->Value(), 33.3, 1e-9);
}

TEST(PresetFile, BadFilesChangeNothing) {
  TempFolder temp;
  PresetTestPlugin source;
  source.GetParam(kClip0Tone_pct)->Set(20.0);
  WriteText(temp / "vendor.ovs", EditedPresetText(source, "<PluginVendor>Orvelon", "<PluginVendor>Other"));
  WriteText(temp / "plugin.ovs", EditedPresetText(source, "<PluginName>Ferrolith", "<PluginName>Other"));
  WriteText(temp / "nan.ovs", EditedPresetText(source, "val=\"20.000000\"", "val=\"nan\""));
  WriteText(temp / "foreign.ovs", EditedPresetText(source, "<Param ", "<Other /><Param "));
  // The identity edit yields an untouched file to cut in half and to pad.
  const std::string good = EditedPresetText(source, "Edited", "Edited");
  WriteText(temp / "cut.ovs", good.substr(0, good.size() / 2));
  // Trailing whitespace is legal XML, so this file is rejected only for its size.
  WriteText(temp / "huge.ovs", good + std::string(300 * 1024, ' '));
  WriteText(temp / "garbage.ovs", "not xml at all");
  // A folder carrying a preset's name must fail like a bad file.
  mkdir((temp / "folder.ovs").c_str(), 0755);

  for (const char* name : {"missing.ovs", "vendor.ovs", "plugin.ovs", "nan.ovs", "foreign.ovs", "cut.ovs", "huge.ovs",
                           "garbage.ovs", "folder.ovs"}) {
    SCOPED_TRACE(name);
    PresetTestPlugin plugin;
    plugin.GetParam(kClip0Ceiling_dBFS)->Set(-6.0);
    plugin.GetParam(kClip0Tone_pct)->Set(5.0);
    const std::vector<double> before = plugin.Values();
    // IsPresetFile must reject exactly what Load rejects.
    EXPECT_FALSE(IsPresetFile(plugin, temp / name));
    EXPECT_FALSE(Load(plugin, temp / name));
    EXPECT_EQ(plugin.Values(), before);
    EXPECT_EQ(plugin.GetPreset(0)->name, "Init");
  }
}

TEST(PresetFile, SaveReplacesTheOldFileOnlyWhenComplete) {
  TempFolder temp;
  PresetTestPlugin plugin;
  WriteText(temp / "p.ovs", "old");
  ASSERT_TRUE(SavePresetFile(plugin, temp / "p.ovs", "New"));
  EXPECT_TRUE(IsPresetFile(plugin, temp / "p.ovs"));
  // A missing parent folder makes the save fail.
  EXPECT_FALSE(SavePresetFile(plugin, temp / "missing/p.ovs", "New"));

  const std::string elsewhere = temp / "elsewhere";
  WriteText(elsewhere, "someone else's");
  ASSERT_EQ(symlink(elsewhere.c_str(), (temp / "link.ovs").c_str()), 0);
  ASSERT_TRUE(SavePresetFile(plugin, temp / "link.ovs", "Linked"));
  // The symlink's target keeps its content, so the save does not write through the link.
  EXPECT_EQ(ReadText(elsewhere), "someone else's");
}

TEST(PresetFile, DefaultPresetIsInitInTheGivenFolder) {
  TempFolder temp;
  PresetTestPlugin source;
  source.GetParam(kClip0InputVolume_dB)->Set(3.0);
  ASSERT_TRUE(SaveDefaultPreset(source, temp.Path()));
  // The default preset is named "Init" and stored as default.ovs in the folder given.
  EXPECT_NE(ReadText(temp / "default.ovs").find("<Preset name=\"Init\">"), std::string::npos);

  PresetTestPlugin target;
  const std::vector<int32_t> listed = KeyTableIndices();
  const auto staged = ReadDefaultPreset(target, temp.Path(), listed);
  ASSERT_TRUE(staged);
  IXMLParameters::ApplyStagedParameters(target, *staged);
  EXPECT_EQ(target.GetParam(kClip0InputVolume_dB)->Value(), 3.0);
  EXPECT_EQ(target.GetPreset(0)->name, "Init");

  TempFolder empty;
  // A folder without default.ovs yields no staged values.
  EXPECT_FALSE(ReadDefaultPreset(target, empty.Path(), listed));
}
