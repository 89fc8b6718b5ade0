/*
 * Builds and places preset records. Each record's chunk is a preset-record container written by
 * StateContainer from one value per parameter: either all defaults, or a preset file's values laid
 * over defaults. MakeGroupedPreset and ScanUserPresets append records that FillPresetRecord fills.
 * SortPresetsByGroup orders a finished list, and CopyPresetToSlot copies one record into a plug-in
 * slot while holding the plug-in's preset mutex.
 */
#include "PresetLists.h"

#include <mutex>

#include "PresetFile.h"
#include "PresetXMLDocument.h"
#include "SafeFile.h"
#include "StateContainer.h"

namespace ferrolith {

namespace {

// Matched anywhere in the name, so "Lead.ovs.old" is also tried; staging still has to accept it.
constexpr const char* kPresetFileMark = ".ovs";

} // namespace

std::vector<double> DefaultParameterValues(const iplug::IPluginBase& plugin) {
  std::vector<double> values(static_cast<size_t>(plugin.NParams()));
  for (int i = 0; i < plugin.NParams(); ++i) values[static_cast<size_t>(i)] = plugin.GetParam(i)->GetDefault();
  return values;
}

void FillPresetRecord(const iplug::IPluginBase& plugin, iplug::IPreset& record, std::string_view name,
                      std::span<const double> values) {
  record.initialized = true;
  record.name = BoundedPresetName(name);
  // WritePresetRecordState appends, so without Clear the new container would follow the old one.
  record.chunk.Clear();
  StateContainer::WritePresetRecordState(plugin, values, record.name, record.chunk);
}

void MakeGroupedPreset(const iplug::IPluginBase& plugin, std::vector<iplug::IPreset>& list, std::string_view name,
                       int group, std::span<const double> values) {
  iplug::IPreset& record = list.emplace_back();
  record.group = group;
  FillPresetRecord(plugin, record, name, values);
}

void CopyPresetToSlot(iplug::IPluginBase& plugin, const iplug::IPreset& record, int slot) {
  const std::lock_guard lock(plugin.PresetMutex());
  iplug::IPreset* target = plugin.GetPreset(slot);
  if (!target) return;
  target->chunk = record.chunk;
  target->initialized = true;
  target->group = record.group;
  target->name = BoundedPresetName(record.name);
}

void SortPresetsByGroup(std::vector<iplug::IPreset>& list, int groupCount) {
  std::vector<iplug::IPreset> sorted;
  sorted.reserve(list.size());
  auto takeGroup = [&](int group) {
    // Each pass scans the whole list and moves matches out; the moved-from leftovers vanish at the
    // final assignment. Groups [1, -1, 0, 1] with groupCount 2 give [0, 1, 1, -1].
    for (iplug::IPreset& record : list)
      if (record.group == group) sorted.push_back(std::move(record));
  };
  for (int group = 0; group < groupCount; ++group) takeGroup(group);
  takeGroup(-1);
  list = std::move(sorted);
}

std::vector<iplug::IPreset> ScanUserPresets(const iplug::IPluginBase& plugin, const std::string& folder,
                                            const StateReadOptions& options) {
  std::vector<iplug::IPreset> records;
  if (folder.empty()) return records;
  for (const std::string& name : VisibleRegularFiles(folder)) {
    if (name.find(kPresetFileMark) == std::string::npos) continue;
    const auto staged = StagePresetFile(plugin, folder + "/" + name, options);
    if (!staged) continue;
    // Defaults go in first, so parameters the file does not name keep their default.
    std::vector<double> values = DefaultParameterValues(plugin);
    for (size_t i = 0; i < values.size() && i < staged->values.size(); ++i)
      if (staged->values[i]) values[i] = *staged->values[i];
    FillPresetRecord(plugin, records.emplace_back(), staged->presetName, values);
  }
  return records;
}

} // namespace ferrolith
