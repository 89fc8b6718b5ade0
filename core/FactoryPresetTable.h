#pragma once
// The 26 factory presets as data: "Init" first, then 25 named presets in five groups, in menu
// order. Each preset lists only the values that differ from the parameter defaults; the preset
// maker gives every other parameter its default, so a record built from these values equals
// one built from the full list of 130 key-table values with the defaults filled in.
//
// Values are plain: an enumeration's value index (0/1 for a switch) or a double in the
// parameter's unit, stored as given (not snapped to the parameter's step).

#include <array>
#include <span>

namespace ferrolith {

enum PresetGroup : int {
  kGroupTop = 0,
  kGroupGeneral,
  kGroupMaster,
  kGroupDrums,
  kGroupBass,
  kGroupGuitar,
  kNumPresetGroups
};

// Titles of the preset menu's groups, by group number.
inline constexpr std::array<const char*, kNumPresetGroups> kPresetGroupNames = {"Top",   "General", "Master",
                                                                                "Drums", "Bass",    "Guitar"};

struct PresetValue {
  int paramIndex;
  double value;
};

struct FactoryPreset {
  const char* name;
  int group;
  std::span<const PresetValue> values;
};

inline constexpr int kNumFactoryPresets = 26;

// The factory list in menu order, "Init" (group 0, no values) first.
std::span<const FactoryPreset> FactoryPresets();

} // namespace ferrolith
