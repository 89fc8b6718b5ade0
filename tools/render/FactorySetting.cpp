/*
 * Looks factory presets up by bare name or "Group/Name" and lists their qualified names, both in
 * FactoryPresets() order.
 */
#include "FactorySetting.h"

#include "FactoryPresetTable.h"

namespace ferrolith::render {

namespace {

std::string QualifiedName(const FactoryPreset& preset) {
  return std::string(kPresetGroupNames[static_cast<size_t>(preset.group)]) + "/" + preset.name;
}

} // namespace

bool FindFactoryPreset(const std::string& name, std::vector<std::pair<int, double>>& values, std::string& error) {
  for (const auto& preset : FactoryPresets()) {
    // The first match in table order wins. values is cleared only on a match, so a failed lookup
    // leaves it as it was.
    if (name != preset.name && name != QualifiedName(preset)) continue;
    values.clear();
    for (const auto& v : preset.values) values.emplace_back(v.paramIndex, v.value);
    return true;
  }
  error = "no factory preset is called \"" + name + "\"";
  return false;
}

std::vector<std::string> FactoryPresetNames() {
  std::vector<std::string> names;
  for (const auto& preset : FactoryPresets()) names.push_back(QualifiedName(preset));
  return names;
}

} // namespace ferrolith::render
