/*
 * Connects preset files to the plug-in's parameters. Saving collects each parameter's name and
 * current value into a PresetXMLDocument, prints it with the plug-in's identity and replaces the
 * file with the text. Loading reads the whole file under the document size cap and stages it
 * through IXMLParameters without applying it. The default-preset pair make the same calls on
 * DefaultPresetPath.
 */
#include "PresetFile.h"

#include "PresetFileName.h"
#include "PresetXMLDocument.h"
#include "SafeFile.h"

namespace ferrolith {

namespace {

constexpr const char* kDefaultPresetName = "Init";

} // namespace

bool SavePresetFile(const iplug::IPluginBase& plugin, const std::string& path, std::string_view presetName) {
  PresetXMLDocument doc;
  doc.presetName = BoundedPresetName(presetName);
  doc.params.reserve(static_cast<size_t>(plugin.NParams()));
  for (int i = 0; i < plugin.NParams(); ++i)
    doc.params.push_back({plugin.GetParam(i)->GetName(), plugin.GetParam(i)->Value()});
  const std::string text = doc.Print(PresetXMLIdentityOf(plugin));
  // An empty print means the text exceeded kMaxTextBytes; the short circuit then skips the write,
  // so the old file stays as it was.
  return !text.empty() && WriteFileReplacing(path, text);
}

std::optional<StagedParameters> StagePresetFile(const iplug::IPluginBase& plugin, const std::string& path,
                                                const StateReadOptions& options) {
  const auto text = ReadWholeFile(path, PresetXMLDocument::kMaxTextBytes);
  if (!text) return std::nullopt;
  return IXMLParameters::StageStateXML(plugin, *text, options);
}

std::optional<StagedParameters> ReadPresetFile(const iplug::IPluginBase& plugin, const std::string& path,
                                               std::span<const int32_t> resetIndices, const StateReadOptions& options) {
  auto staged = StagePresetFile(plugin, path, options);
  if (!staged) return std::nullopt;
  // Only indices the file left unset get their constrained default. Values the file gave are kept,
  // and an index for which GetParam gives null is skipped.
  for (int32_t index : resetIndices) {
    const iplug::IParam* param = plugin.GetParam(index);
    if (!param) continue;
    auto& value = staged->values[static_cast<size_t>(index)];
    if (!value) value = param->Constrain(param->GetDefault());
  }
  return staged;
}

bool IsPresetFile(const iplug::IPluginBase& plugin, const std::string& path) {
  return StagePresetFile(plugin, path).has_value();
}

bool SaveDefaultPreset(const iplug::IPluginBase& plugin, const std::string& folder) {
  return SavePresetFile(plugin, DefaultPresetPath(folder), kDefaultPresetName);
}

std::optional<StagedParameters> ReadDefaultPreset(const iplug::IPluginBase& plugin, const std::string& folder,
                                                  std::span<const int32_t> resetIndices) {
  return ReadPresetFile(plugin, DefaultPresetPath(folder), resetIndices);
}

} // namespace ferrolith
