/*
 * Checks how preset records are built, listed and applied: records filled from parameter values,
 * the factory list built from the factory table and sorted by group, copies into a plug-in's
 * preset slot, and user lists scanned from a folder of preset files. Most tests judge a record
 * through Applied, which copies it into slot 0 of a fresh plug-in and reads that slot's chunk back
 * with StateContainer, so a record counts as right when the values it restores are.
 */
#include "PresetLists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "CMABStore.h"
#include "FactoryPresetTable.h"
#include "ParamIds.h"
#include "PresetFile.h"
#include "PresetTestPlugin.h"
#include "StateContainer.h"
#include "TempFolder.h"

using namespace ferrolith;

namespace {

// Restores a record into a fresh plug-in as applying it from the menu does.
std::vector<double> Applied(const iplug::IPreset& record, bool listedOnly = false) {
  PresetTestPlugin plugin;
  // A GUI scale away from its default shows whether an apply resets it: a full apply brings back
  // the default, while a listed-only apply leaves 2.0.
  plugin.GetParam(kGUIScale)->Set(2.0);
  CopyPresetToSlot(plugin, record, 0);
  CMABStore abStore;
  const std::vector<int32_t> listed = KeyTableIndices();
  const iplug::IByteChunk& chunk = plugin.GetPreset(0)->chunk;
  // The read must consume the whole chunk, and listedOnly with the key-table indices keeps it to
  // the listed parameters.
  EXPECT_EQ(StateContainer::UnserializeStateChunk(plugin, abStore, chunk, 0, {listedOnly, listed}), chunk.Size());
  return plugin.Values();
}

std::vector<iplug::IPreset> FactoryList(const iplug::IPluginBase& plugin) {
  std::vector<iplug::IPreset> list;
  for (const FactoryPreset& preset : FactoryPresets()) {
    // Each preset starts from the defaults, so a parameter the preset does not name keeps its
    // default value.
    std::vector<double> values = DefaultParameterValues(plugin);
    for (const PresetValue& value : preset.values) values[static_cast<size_t>(value.paramIndex)] = value.value;
    MakeGroupedPreset(plugin, list, preset.name, preset.group, values);
  }
  // The next test expects the sorted list in the factory table's own order, so the table must
  // already list its presets group by group in ascending order.
  SortPresetsByGroup(list, kNumPresetGroups);
  return list;
}

iplug::IPreset Named(const char* name, int group) {
  iplug::IPreset record;
  record.name = name;
  record.group = group;
  return record;
}

} // namespace

TEST(PresetLists, RecordOfDefaultsRestoresEveryDefault) {
  PresetTestPlugin plugin;
  iplug::IPreset record;
  record.group = 3;
  FillPresetRecord(plugin, record, "Init", DefaultParameterValues(plugin));
  EXPECT_TRUE(record.initialized);
  EXPECT_EQ(record.name, "Init");
  EXPECT_EQ(record.group, 3);                                 // left as it was
  EXPECT_EQ(Applied(record), DefaultParameterValues(plugin)); // the GUI scale included
}

TEST(PresetLists, FactoryListKeepsItsOrderAndValues) {
  PresetTestPlugin plugin;
  const std::vector<iplug::IPreset> list = FactoryList(plugin);
  ASSERT_EQ(list.size(), 26u);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, FactoryPresets()[i].name);
    EXPECT_EQ(list[i].group, FactoryPresets()[i].group);
  }
  // Stored as designed, not snapped to the parameter's step.
  const std::string text(reinterpret_cast<const char*>(list[1].chunk.GetData()),
                         static_cast<size_t>(list[1].chunk.Size()));
  // The chunk is read as text and searched for the designed crossover value exactly as written.
  EXPECT_NE(text.find("val=\"4154.181150\""), std::string::npos);

  const std::vector<double> mbTape = Applied(list[1], true);
  EXPECT_EQ(mbTape[kEnableMultiBand], 1.0);
  EXPECT_EQ(mbTape[kMB1CrossOverFreq], 4154.18115);
  EXPECT_EQ(mbTape[kClip0Mix_pct + 30], 50.90415);
  EXPECT_EQ(mbTape[kGUIScale], 2.0); // a listed-only apply leaves the GUI scale alone
}

TEST(PresetLists, SortKeepsOrderWithinGroupsAndDropsUnknownGroups) {
  std::vector<iplug::IPreset> list = {Named("none", -1), Named("b1", 1),    Named("a0", 0),
                                      Named("c1", 1),    Named("seven", 7), Named("d0", 0)};
  // With 6 groups, "seven" (group 7) is dropped and "none" (group -1) goes after the known groups,
  // while a0 stays before d0 and b1 before c1.
  SortPresetsByGroup(list, 6);
  std::vector<std::string> names;
  for (const iplug::IPreset& record : list) names.push_back(record.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a0", "d0", "b1", "c1", "none"}));
}

TEST(PresetLists, CopyToSlot) {
  PresetTestPlugin plugin;
  // A 300-character name shows the slot's limit, because the copy keeps only 255 characters.
  iplug::IPreset record = Named(std::string(300, 'n').c_str(), 2);
  record.chunk.Put<int32_t>(42);
  CopyPresetToSlot(plugin, record, 0);
  const iplug::IPreset& slot = *plugin.GetPreset(0);
  EXPECT_TRUE(slot.initialized);
  EXPECT_EQ(slot.group, 2);
  EXPECT_EQ(slot.name, std::string(255, 'n'));
  EXPECT_EQ(slot.chunk, record.chunk);
  // The plug-in has a single slot, so slot 5 is out of range and the copy leaves slot 0 as it was.
  CopyPresetToSlot(plugin, Named("other", 1), 5); // no such slot
  EXPECT_EQ(plugin.GetPreset(0)->group, 2);
}

TEST(PresetLists, UserListHoldsTheValidPresetFilesInFileNameOrder) {
  TempFolder temp;
  PresetTestPlugin source;
  source.GetParam(kClip0Tone_pct)->Set(10.0);
  // Two files share the name Same but hold different tone values, so the order of the list can
  // only come from the file names.
  ASSERT_TRUE(SavePresetFile(source, temp / "b.ovs", "Same"));
  source.GetParam(kClip0Tone_pct)->Set(20.0);
  ASSERT_TRUE(SavePresetFile(source, temp / "a.ovs", "Same"));
  // None of the entries made from here on may appear in the list: a hidden file, a file that does
  // not parse, another extension, a folder ending in .ovs, and a default preset in a subfolder.
  ASSERT_TRUE(SavePresetFile(source, temp / ".hidden.ovs", "Hidden"));
  std::ofstream(temp / "broken.ovs") << "<?xml";
  std::ofstream(temp / "notes.txt") << "x";
  mkdir((temp / "dir.ovs").c_str(), 0755);
  mkdir((temp / "VST3").c_str(), 0755);
  ASSERT_TRUE(SaveDefaultPreset(source, temp / "VST3"));

  PresetTestPlugin plugin;
  const std::vector<iplug::IPreset> user = ScanUserPresets(plugin, temp.Path());
  ASSERT_EQ(user.size(), 2u);
  EXPECT_EQ(user[0].name, "Same");
  EXPECT_EQ(user[1].name, "Same");
  EXPECT_EQ(user[0].group, -1);
  EXPECT_EQ(Applied(user[0])[kClip0Tone_pct], 20.0); // a.ovs
  EXPECT_EQ(Applied(user[1])[kClip0Tone_pct], 10.0); // b.ovs

  TempFolder empty;
  // An empty folder and a missing folder both give an empty list rather than a failure.
  EXPECT_TRUE(ScanUserPresets(plugin, empty.Path()).empty());
  EXPECT_TRUE(ScanUserPresets(plugin, temp / "missing").empty());
}

TEST(PresetLists, UserRecordGivesDefaultsForWhatTheFileOmits) {
  TempFolder temp;
  // The file names only one parameter, yet the record must still carry every other parameter at
  // its default.
  std::ofstream(temp / "partial.ovs")
      << "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n"
         "<PluginVendor>Orvelon</PluginVendor><PluginName>Ferrolith</PluginName>"
         "<PluginVersion>v1.1.1</PluginVersion><Preset name=\"Partial\"><Parameter>"
         "<Param name=\"Clip0 tone P\" val=\"12.5\" /></Parameter></Preset></PresetXMLTree>\n";
  PresetTestPlugin plugin;
  const auto user = ScanUserPresets(plugin, temp.Path());
  ASSERT_EQ(user.size(), 1u);
  std::vector<double> expected = DefaultParameterValues(plugin);
  expected[kClip0Tone_pct] = 12.5;
  EXPECT_EQ(Applied(user[0]), expected); // the GUI scale back at its default too
}
