/*
 * Builds the parameter document from the plug-in's values and resolves a parsed document back onto
 * its parameters. Writing goes through WriteDocument, which names each entry after its parameter,
 * in index order. Reading parses the text, stages the values by name without touching the plug-in,
 * and applies them only after that succeeds, so a bad document leaves the parameters and the slot
 * name unchanged.
 */
#include "IXMLParameters.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "DocumentText.h"
#include "PresetXMLDocument.h"

namespace ferrolith {

namespace {

std::string SlotName(const iplug::IPluginBase& plugin) {
  // The base hands out preset slots only through its non-const accessor.
  auto& base = const_cast<iplug::IPluginBase&>(plugin);
  // Slot 0 is read under the preset mutex, the same lock ApplyStagedParameters takes when it
  // renames the slot.
  const std::lock_guard lock(plugin.PresetMutex());
  const iplug::IPreset* slot = base.GetPreset(0);
  return slot ? slot->name : std::string();
}

bool WriteDocument(const iplug::IPluginBase& plugin, std::string_view presetName, std::span<const double> values,
                   iplug::IByteChunk& chunk) {
  PresetXMLDocument doc;
  doc.presetName = presetName;
  doc.params.reserve(static_cast<size_t>(plugin.NParams()));
  for (int i = 0; i < plugin.NParams(); ++i)
    doc.params.push_back({plugin.GetParam(i)->GetName(), values[static_cast<size_t>(i)]});
  return AppendDocumentText(chunk, doc.Print(PresetXMLIdentityOf(plugin)));
}

} // namespace

bool IXMLParameters::WriteStateXML(const iplug::IPluginBase& plugin, iplug::IByteChunk& chunk) {
  std::vector<double> values(static_cast<size_t>(plugin.NParams()));
  for (int i = 0; i < plugin.NParams(); ++i) values[static_cast<size_t>(i)] = plugin.GetParam(i)->Value();
  return WriteDocument(plugin, SlotName(plugin), values, chunk);
}

bool IXMLParameters::WriteValuesXML(const iplug::IPluginBase& plugin, std::span<const double> values,
                                    iplug::IByteChunk& chunk, std::string_view presetName) {
  if (values.size() != static_cast<size_t>(plugin.NParams())) return false;
  return WriteDocument(plugin, presetName, values, chunk);
}

int IXMLParameters::ReadStateXML(iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int offset,
                                 const StateReadOptions& options) {
  const auto text = ReadDocumentText(chunk, offset, PresetXMLDocument::kMaxTextBytes);
  if (!text) return 0;
  const auto staged = StageStateXML(plugin, text->text, options);
  if (!staged) return 0;
  ApplyStagedParameters(plugin, *staged);
  return text->end;
}

std::optional<StagedParameters> IXMLParameters::StageStateXML(const iplug::IPluginBase& plugin, std::string_view text,
                                                              const StateReadOptions& options) {
  auto doc = PresetXMLDocument::Parse(text, PresetXMLIdentityOf(plugin));
  if (!doc) return std::nullopt;

  // The keys view the parameters' own names, which stay valid while this function runs;
  // try_emplace keeps the first index when a name appears twice.
  std::unordered_map<std::string_view, int> indexByName;
  for (int i = 0; i < plugin.NParams(); ++i) indexByName.try_emplace(plugin.GetParam(i)->GetName(), i);

  StagedParameters staged;
  staged.values.resize(static_cast<size_t>(plugin.NParams()));
  staged.presetName = std::move(doc->presetName);
  for (const PresetXMLParam& param : doc->params) {
    const auto found = indexByName.find(param.name);
    if (found == indexByName.end()) continue;
    const int index = found->second;
    if (options.listedOnly &&
        std::find(options.listedIndices.begin(), options.listedIndices.end(), index) == options.listedIndices.end())
      continue;
    // Assigning instead of inserting lets a later document entry for the same parameter replace an
    // earlier one; each value passes through the parameter's Constrain before it is staged.
    staged.values[static_cast<size_t>(index)] = plugin.GetParam(index)->Constrain(param.value);
  }
  return staged;
}

void IXMLParameters::ApplyStagedParameters(iplug::IPluginBase& plugin, const StagedParameters& staged) {
  // Taking the smaller count guards against a staged set built for a different number of
  // parameters.
  const size_t count = std::min(staged.values.size(), static_cast<size_t>(plugin.NParams()));
  for (size_t i = 0; i < count; ++i)
    if (staged.values[i]) plugin.GetParam(static_cast<int>(i))->Set(*staged.values[i]);
  const std::lock_guard lock(plugin.PresetMutex());
  // Slot 0 takes the staged name whenever the slot exists, whatever values were applied.
  if (iplug::IPreset* slot = plugin.GetPreset(0)) slot->name = staged.presetName;
}

} // namespace ferrolith
