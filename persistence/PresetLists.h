#pragma once
// The plug-in's preset records: the factory presets, made once per process and copied into each
// instance as it is created, and the user presets, made from the preset files of the data folder at each rescan. A record
// is the platform's preset slot type: initialised flag, name, group and a preset-record state
// container (only the parameter document). Applying a record copies it into preset slot 0 and
// restores the slot through the state reader. Main thread only.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "IPluginBase.h"
#include "IXMLParameters.h"

namespace ferrolith {

struct CPresetLists {
  std::vector<iplug::IPreset> factory; // in menu order
  std::vector<iplug::IPreset> user;    // in file-name order
  iplug::IPreset defaultRecord;        // "Init": every parameter at its default
  // Set only while a factory or user record is applied, so that the state reader takes only
  // the listed parameters and leaves editor and monitoring settings alone.
  bool listedOnly = false;
};

// Every parameter's default value, by index: the starting point of a record's values.
std::vector<double> DefaultParameterValues(const iplug::IPluginBase& plugin);

// Marks the record initialised, names it (at most 255 bytes) and replaces its chunk with a
// preset-record container of `values` (one per parameter, by index). The group is left as it
// is. Values are stored as given; they are snapped and limited when the record is applied.
void FillPresetRecord(const iplug::IPluginBase& plugin, iplug::IPreset& record, std::string_view name,
                      std::span<const double> values);

// Appends a record of `group` to `list`, filled as FillPresetRecord fills it.
void MakeGroupedPreset(const iplug::IPluginBase& plugin, std::vector<iplug::IPreset>& list, std::string_view name,
                       int group, std::span<const double> values);

// Copies the record's chunk, group and name into preset slot `slot` and marks the slot
// initialised. A slot that does not exist changes nothing.
void CopyPresetToSlot(iplug::IPluginBase& plugin, const iplug::IPreset& record, int slot);

// Orders the list group 0, 1, ..., groupCount - 1, then group -1, keeping the order within a
// group. Records of any other group are left out.
void SortPresetsByGroup(std::vector<iplug::IPreset>& list, int groupCount);

// One record per valid preset file in `folder` (visible regular files whose name contains
// ".ovs"), in byte order of the file names: the file's preset name, its values (only the
// listed ones with options.listedOnly) and defaults for every parameter it does not give.
// Group -1. Files that are not valid preset files of this plug-in are left out.
std::vector<iplug::IPreset> ScanUserPresets(const iplug::IPluginBase& plugin, const std::string& folder,
                                            const StateReadOptions& options = {});

} // namespace ferrolith
