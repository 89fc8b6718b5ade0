/*
 * Checks the compiled factory preset list against a text table. ExpectedPresets parses kPresetRows
 * into a name, a group and a map from parameter index to value. Global-column names are looked up
 * in kGlobalIndex, and stage-column names become 21 + 30 × stage + offset through StageIndex. The
 * tests require "Init" first with no values, then the 25 table rows in order with exactly these
 * values and no index repeated. They also require that no preset touches the excluded indices,
 * that groups never descend, and that a few single values hold. A name the table cannot map fails
 * the test through ADD_FAILURE or a thrown lookup.
 */
#include "FactoryPresetTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace ferrolith;

namespace {

// The presets as their designer wrote them down: name | group | globals | stage 0 .. stage 3,
// each cell a list of "name value" items that differ from the defaults.
const char* const kPresetRows = R"(
| "MB Tape" | 1 General | OS mode 2 (4x); Enable MB On; MB output volume -6.0; MB co freq 2 4154.18115 | tone P 1.0; tone N 1.0 | output volume -5.35559; power P Off; tone N 1.0; sat drive 20.0; sat power On; mix 50.90415 | output volume -7.31495; power P Off; tone N 1.0; sat drive 20.0; sat power On; mix 50.76853 | output volume 2.22061; power P Off; tone N 1.0; sat drive 20.0; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "MB Tube Drive" | 1 General | OS mode 2 (4x); Enable MB On; MB output volume -2.92123; MB co freq 1 576.203; MB co freq 2 9643.07422 | tone P 1.0; tone N 1.0 | output volume 1.43687; power P Off; tone N 1.0; sat drive 60.19104; sat power On; sat type 1 (Tube warm) | output volume 3.2656; power P Off; tone N 1.0; sat drive 45.14328; sat power On; sat type 1 (Tube warm) | output volume -2.61248; power P Off; tone N 1.0; sat drive 34.39488; sat power On; sat type 1 (Tube warm) |
| "Overdrive" | 1 General | MB co freq 2 4154.18115 | input volume 2.88; output volume 2.0; mode 3 (Clip Pro); dual mode On; link ceilPN mode On; ceiling P -3.0; tone P 19.25693; tone N 28.19646; sat type 2 (Tube dirty) | tone P 40.99498; tone N 1.0; mix 50.90415 | tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "Tape Saturation" | 1 General | OS mode 2 (4x); MB output volume -6.0; MB co freq 2 4154.18115 | power P Off; tone N 1.0; sat drive 25.0; sat power On; sat type 4 (Tape warm) | output volume -5.35559; tone P 40.99498; tone N 1.0; mix 50.90415 | output volume -7.31495; tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | output volume 2.22061; power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "Tube Saturation" | 1 General | OS mode 2 (4x); MB output volume -6.0; MB co freq 2 4154.18115 | power P Off; tone N 1.0; sat drive 25.0; sat power On; sat type 1 (Tube warm) | output volume -5.35559; tone P 40.99498; tone N 1.0; mix 50.90415 | output volume -7.31495; tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | output volume 2.22061; power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "Distortion" | 2 Master | OS mode 3 (8x); DC Block mode On | mode 2 (Exp); dual mode On; link ceilPN mode On; ceiling P -12.0; tone P 25.0; adv PA 0.0; adv PC 0.0; adv PD 0.0; tone N 75.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Final Maximizer" | 2 Master | OS mode 3 (8x) | input volume -0.5; output volume -0.2; mode 2 (Exp); tone P 12.7; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Harcore" | 2 Master | OS mode 3 (8x) | mode 3 (Clip Pro); ceiling P -18.0; tone P 84.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Hard Clip +3dB" | 2 Master | OS mode 2 (4x) | input volume 3.0; output volume -0.1; tone P 0.1; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Hard Drive" | 2 Master | OS mode 3 (8x) | ceiling P -12.0; tone P 60.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Maximizer" | 2 Master | none | mode 2 (Exp); tone P 25.0; adv PA 0.0; adv PC 0.0; adv PD 0.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "More Loudness" | 2 Master | OS mode 3 (8x) | mode 1 (Sin); ceiling P 3.0; tone P 50.0; adv PA 0.0; adv PC 0.0; adv PD 0.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Slight Touch" | 2 Master | OS mode 2 (4x); MB co freq 2 4154.18115 | output volume 2.0; mode 3 (Clip Pro); link ceilPN mode On; ceiling P -3.0; tone P 10.0; tone N 80.432; sat type 2 (Tube dirty) | tone P 40.99498; tone N 1.0; mix 50.90415 | tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "Soft Clip +3dB" | 2 Master | OS mode 3 (8x) | input volume 3.0; mode 1 (Sin); tone P 100.0; adv PA 0.0; adv PC 0.0; adv PD 0.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Soft" | 2 Master | OS mode 3 (8x) | output volume -0.1; mode 1 (Sin); tone P 68.10958; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Distortion" | 3 Drums | OS mode 3 (8x); DC Block mode On | mode 4 (Clip Adv); dual mode On; link ceilPN mode On; ceiling P -6.0; tone P 100.0; adv PA 12.19675; adv PB 70.72169; adv PC 60.98372; adv PD 32.06672; tone N 100.0; adv NA 61.61444; adv NB 44.23176; adv NC 23.71469; adv ND 47.02019 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Enhance" | 3 Drums | OS mode 2 (4x); MB co freq 2 4154.18115 | input volume 4.23667; mode 2 (Exp); dual mode On; tone P 24.42065; tone N 28.01637; sat type 2 (Tube dirty) | tone P 40.99498; tone N 1.0; mix 50.90415 | tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "Front" | 3 Drums | OS mode 2 (4x); MB co freq 2 4154.18115 | input volume 5.15892; mode 3 (Clip Pro); link ceilPN mode On; ceiling P -1.0; tone P 25.0; tone N 80.432; sat type 2 (Tube dirty) | tone P 40.99498; tone N 1.0; mix 50.90415 | tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "Hard Hit" | 3 Drums | OS mode 2 (4x); Finisher mode On; MB co freq 2 4154.18115 | input volume 10.51877; mode 2 (Exp); dual mode On; link ceilPN mode On; ceiling P -1.0; tone P 61.8; tone N 80.432; sat type 2 (Tube dirty) | tone P 40.99498; tone N 1.0; mix 50.90415 | tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "MB Mix" | 3 Drums | Enable MB On; MB output volume 3.0 | tone P 1.0; tone N 1.0 | processing mode 3 (Mid); output volume 4.57184; ceiling P -13.98825; tone P 44.0; tone N 1.0; sat feedback 40.84392; sat drive 28.6624; sat power On | output volume -9.14369; ceiling P -14.42767; tone P 68.44335; tone N 1.0; sat drive 45.14328; sat power On | output volume -6.53121; power P Off; tone N 1.0 |
| "Slam" | 3 Drums | MB co freq 2 4154.18115 | output volume 9.81103; mode 3 (Clip Pro); link ceilPN mode On; ceiling P -9.81103; tone P 50.25191; power N Off; sat feedback 20.78024; sat drive 17.19744; sat power On; sat type 1 (Tube warm) | tone P 40.99498; tone N 1.0; mix 50.90415 | tone P 21.9773; tone N 1.0; sat drive 24.29936; sat power On; mix 50.76853 | power P Off; tone N 1.0; sat drive 23.5828; sat power On; sat type 3 (Tape clean); mix 51.65008 |
| "Push" | 4 Bass | OS mode 2 (4x); DC Block mode On | output volume 3.0; mode 2 (Exp); ceiling P -3.0; tone P 25.0; tone N 1.0; sat feedback 20.0; sat drive 15.0; sat power On; sat type 1 (Tube warm) | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "Kaputt" | 5 Guitar | OS mode 3 (8x); DC Block mode On | mode 4 (Clip Adv); dual mode On; link ceilPN mode On; ceiling P -8.01402; tone P 100.0; adv PA 12.19675; adv PB 70.72169; adv PC 54.83188; adv PD 39.09886; tone N 100.0; adv NA 68.21328; adv NB 42.83425; adv NC 0.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
| "MB Details" | 5 Guitar | Enable MB On; MB output volume 3.36 | tone P 1.0; tone N 1.0 | output volume -6.0; ceiling P -15.67172; tone P 1.0; tone N 1.0 | output volume -1.0; mode 1 (Sin); ceiling P -8.83432; tone P 69.76577; tone N 1.0; sat feedback 21.0; sat drive 25.0; sat power On | output volume -3.0; ceiling P -11.53481; tone P 1.0; tone N 1.0 |
| "More Volume" | 5 Guitar | OS mode 2 (4x) | input volume -3.0; output volume 3.0; mode 3 (Clip Pro); ceiling P -3.0; tone P 20.0; tone N 1.0; sat feedback 1.0; sat drive 15.0; sat power On; sat type 1 (Tube warm) | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 | tone P 1.0; tone N 1.0 |
)";

// Names missing from this map make `at` throw, which fails the test.
const std::map<std::string, int> kGlobalIndex = {
    {"OS mode", 4},           {"Finisher mode", 8}, {"DC Block mode", 9}, {"Enable MB", 14},
    {"MB output volume", 15}, {"MB co freq 1", 16}, {"MB co freq 2", 17},
};

// Position in this array is the parameter's offset within a stage, and its 30 entries match the
// stride of 30 in StageIndex.
const char* const kStageSuffixes[30] = {
    "active",           "processing mode",  "input volume", "output volume", "mode",         "dual mode",
    "link ceilPN mode", "link tonePN mode", "ceiling P",    "tone P",        "power P",      "adv PA",
    "adv PB",           "adv PC",           "adv PD",       "ceiling N",     "tone N",       "power N",
    "adv NA",           "adv NB",           "adv NC",       "adv ND",        "sat feedback", "sat drive",
    "sat power",        "sat type",         "unity gain",   "mix",           "solo",         "mute"};

struct ExpectedPreset {
  std::string name;
  int group = 0;
  std::map<int, double> values;
};

// Trims spaces only. Text made entirely of spaces yields the empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Every part is trimmed. A separator at the very end adds no empty part, because getline stops at
// end of input.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(Trim(part));
  return parts;
}

// "On" -> 1, "Off" -> 0, "3 (Tape clean)" -> 3, "-5.35559" -> -5.35559.
double ItemValue(const std::string& text) {
  if (text == "On") return 1.0;
  if (text == "Off") return 0.0;
  // Only the text before the first space is parsed: "3 (Tape clean)" gives "3", which becomes 3.0.
  return std::stod(text.substr(0, text.find(' ')));
}

// Splits "output volume -5.35559" or "sat type 3 (Tape clean)" into name and value text.
std::pair<std::string, std::string> SplitItem(const std::string& item) {
  const size_t paren = item.find(" (");
  const size_t valueEnd = paren == std::string::npos ? item.size() : paren;
  const size_t space = item.rfind(' ', valueEnd - 1);
  return {item.substr(0, space), item.substr(space + 1)};
}

// For example, stage 1 "tone P" is offset 9, giving 21 + 30 + 9 = 60.
int StageIndex(int stage, const std::string& suffix) {
  for (int offset = 0; offset < 30; ++offset)
    if (suffix == kStageSuffixes[offset]) return 21 + 30 * stage + offset;
  // ADD_FAILURE does not stop the test. The -1 it returns lands in the expected map and makes the
  // later comparison fail as well.
  ADD_FAILURE() << "unknown stage parameter " << suffix;
  return -1;
}

std::vector<ExpectedPreset> ExpectedPresets() {
  std::vector<ExpectedPreset> presets;
  for (const std::string& line : Split(kPresetRows, '\n')) {
    if (line.empty()) continue;
    // Drops the outer bars before splitting the row into cells.
    std::vector<std::string> cells = Split(line.substr(1, line.size() - 2), '|');
    ExpectedPreset preset;
    // Strips the quotes around the name.
    preset.name = cells[0].substr(1, cells[0].size() - 2);
    // stoi reads only the leading number of cells such as "1 General".
    preset.group = std::stoi(cells[1]);
    for (size_t column = 2; column < 7; ++column) {
      // "none" marks a globals cell with no changes.
      if (cells[column] == "none") continue;
      for (const std::string& item : Split(cells[column], ';')) {
        const auto [name, value] = SplitItem(item);
        // Column 2 holds globals. Columns 3 to 6 map to stages 0 to 3.
        const int index = column == 2 ? kGlobalIndex.at(name) : StageIndex(static_cast<int>(column) - 3, name);
        // A later item for the same index overwrites an earlier one.
        preset.values[index] = ItemValue(value);
      }
    }
    presets.push_back(preset);
  }
  return presets;
}

} // namespace

TEST(FactoryPresetTable, GroupNames) {
  const std::vector<std::string> names(kPresetGroupNames.begin(), kPresetGroupNames.end());
  // Names are indexed by group number, so the table's numbers 1 to 5 map to General through
  // Guitar, and 0 maps to Top.
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "General", "Master", "Drums", "Bass", "Guitar"}));
}

TEST(FactoryPresetTable, InitComesFirstAndNamesNoParameter) {
  const auto presets = FactoryPresets();
  // 26 = "Init" plus the 25 table rows.
  ASSERT_EQ(presets.size(), 26u);
  EXPECT_STREQ(presets[0].name, "Init");
  EXPECT_EQ(presets[0].group, kGroupTop);
  EXPECT_TRUE(presets[0].values.empty());
}

TEST(FactoryPresetTable, EveryNamedPresetHoldsItsDesignedValues) {
  const auto presets = FactoryPresets();
  const std::vector<ExpectedPreset> expected = ExpectedPresets();
  // Guards the parser, so a malformed table fails here rather than as shifted comparisons.
  ASSERT_EQ(expected.size(), 25u);
  ASSERT_EQ(presets.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Skips "Init", so table row i matches preset i + 1.
    const FactoryPreset& preset = presets[i + 1];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(preset.name, expected[i].name);
    EXPECT_EQ(preset.group, expected[i].group);
    std::map<int, double> actual;
    for (const PresetValue& value : preset.values) {
      // emplace fails on a second entry for the same index. Copying straight into a map would hide
      // such a duplicate.
      EXPECT_TRUE(actual.emplace(value.paramIndex, value.value).second) << "index " << value.paramIndex << " twice";
    }
    // Doubles are compared exactly, so each stored value must match the table's text precisely.
    EXPECT_EQ(actual, expected[i].values);
  }
}

TEST(FactoryPresetTable, PresetsNameOnlyKeyTableParametersTheyMaySet) {
  // Never in a factory preset: editor and session settings, bypass, delta, monitor, the
  // multiband ceiling and linear-phase switch, and the display options.
  const std::set<int> neverSet = {0, 1, 2, 3, 6, 7, 11, 12, 13, 19, 20, 141, 142, 143, 144, 145, 146, 147, 148, 149};
  for (const FactoryPreset& preset : FactoryPresets()) {
    for (const PresetValue& value : preset.values) {
      EXPECT_GE(value.paramIndex, 0) << preset.name;
      // 150 is the plug-in's parameter count.
      EXPECT_LT(value.paramIndex, 150) << preset.name;
      EXPECT_EQ(neverSet.count(value.paramIndex), 0u) << preset.name << " sets " << value.paramIndex;
    }
  }
}

TEST(FactoryPresetTable, GroupsAscendInListOrder) {
  // Equal neighbours are allowed, so the presets of one group must sit together in the list.
  int previous = kGroupTop;
  for (const FactoryPreset& preset : FactoryPresets()) {
    EXPECT_GE(preset.group, previous) << preset.name;
    EXPECT_LT(preset.group, kNumPresetGroups) << preset.name;
    previous = preset.group;
  }
}

TEST(FactoryPresetTable, SpotChecks) {
  std::map<std::pair<std::string, int>, const FactoryPreset*> byName;
  // Keyed by name and group, because "Distortion" appears in two groups.
  for (const FactoryPreset& preset : FactoryPresets()) byName[{preset.name, preset.group}] = &preset;
  auto valueOf = [&](const char* name, int group, int index) {
    for (const PresetValue& v : byName.at({name, group})->values)
      if (v.paramIndex == index) return v.value;
    // Sentinel meaning the preset does not set that index.
    return -999.0;
  };
  // Doubles are stored as designed, not snapped to the parameter's step.
  EXPECT_EQ(valueOf("MB Tape", kGroupGeneral, 17), 4154.18115);
  // 21 + 30 + 27 = 78 is stage 1, offset 27, "mix".
  EXPECT_EQ(valueOf("MB Tape", kGroupGeneral, 21 + 30 + 27), 50.90415);
  // "Maximizer" leaves oversampling off.
  EXPECT_EQ(valueOf("Maximizer", kGroupMaster, 4), -999.0);
  // Both presets named "Distortion" exist, with different values.
  EXPECT_EQ(valueOf("Distortion", kGroupMaster, 21 + 4), 2.0);
  EXPECT_EQ(valueOf("Distortion", kGroupDrums, 21 + 4), 4.0);
}
