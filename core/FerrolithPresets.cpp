// Factory presets, preset files and the default preset, seen from the plug-in. The parameters a
// preset resets and may set are those of the A/B store, which lists the key table.

#include <mutex>
#include <vector>

#include "FactoryPresetTable.h"
#include "Ferrolith.h"
#include "ParamChangeSource.h"
#include "PresetFile.h"
#include "PresetFileName.h"
#include "StateContainer.h"

namespace ferrolith {

namespace {

// The "Init" record and the factory records in menu order, written for `plugin`'s parameters.
CPresetLists WriteFactoryPresets(const Ferrolith& plugin) {
  CPresetLists lists;
  const std::vector<double> defaults = DefaultParameterValues(plugin);
  FillPresetRecord(plugin, lists.defaultRecord, "Init", defaults);
  for (const FactoryPreset& preset : FactoryPresets()) {
    std::vector<double> values = defaults;
    for (const PresetValue& v : preset.values) values[static_cast<size_t>(v.paramIndex)] = v.value;
    MakeGroupedPreset(plugin, lists.factory, preset.name, preset.group, values);
  }
  SortPresetsByGroup(lists.factory, kNumPresetGroups);
  return lists;
}

} // namespace

// Every instance declares the same parameters, so the records are the same for all: the first
// instance of the process writes them (the writing is most of an instance's creation time) and
// every instance copies them.
void Ferrolith::MakeFactoryPresets() {
  static const CPresetLists written = WriteFactoryPresets(*this);
  mPresetLists.defaultRecord = written.defaultRecord;
  mPresetLists.factory = written.factory;
  CopyPresetToSlot(*this, mPresetLists.defaultRecord, 0);
}

void Ferrolith::ApplyPresetRecord(const iplug::IPreset& record, bool listedOnly) {
  std::vector<int> changed;
  {
    const std::lock_guard lock(PresetMutex());
    const std::vector<double> before = NormalizedValues();
    CopyPresetToSlot(*this, record, 0);
    StateReadOptions options;
    options.listedOnly = listedOnly;
    options.listedIndices = mABStore.paramIndices;
    const iplug::IPreset& slot = *GetPreset(0);
    if (StateContainer::UnserializeStateChunk(*this, mABStore, slot.chunk, 0, options) <= 0) return;
    OnAllParametersChanged(kSourcePresetRecall);
    changed = ChangedSince(before);
    UpdateGUI();
  }
  // The host is told with no lock held: meanwhile it may ask for the state from another thread.
  InformHostOfParamChanges(changed);
}

void Ferrolith::ApplyStagedPreset(const StagedParameters& staged, int source) {
  std::vector<int> changed;
  {
    const std::lock_guard lock(PresetMutex());
    const std::vector<double> before = NormalizedValues();
    IXMLParameters::ApplyStagedParameters(*this, staged);
    iplug::IPreset& slot = *GetPreset(0);
    slot.chunk.Clear();
    SerializeStateChunk(slot.chunk);
    OnAllParametersChanged(source);
    changed = ChangedSince(before);
  }
  InformHostOfParamChanges(changed);
}

bool Ferrolith::LoadDefaultPreset() {
  const auto staged = ReadDefaultPreset(*this, mPaths.VST3FolderPath(), mABStore.paramIndices);
  if (!staged) return false;
  ApplyStagedPreset(*staged, kSourceReset);
  return true;
}

bool Ferrolith::LoadPresetFile(const std::string& path) {
  StateReadOptions options;
  options.listedOnly = mPresetLists.listedOnly;
  options.listedIndices = mABStore.paramIndices;
  const auto staged = ReadPresetFile(*this, path, mABStore.paramIndices, options);
  if (!staged) return false;
  ApplyStagedPreset(*staged, kSourcePresetRecall);
  UpdateGUI();
  return true;
}

bool Ferrolith::SavePresetFile(const std::string& path) const {
  return ferrolith::SavePresetFile(*this, path, PresetNameFromPath(path));
}

bool Ferrolith::SaveDefaultPreset() const { return ferrolith::SaveDefaultPreset(*this, mPaths.VST3FolderPath()); }

void Ferrolith::RescanUserPresets() { mPresetLists.user = ScanUserPresets(*this, mPaths.DataFolderPath()); }

} // namespace ferrolith
