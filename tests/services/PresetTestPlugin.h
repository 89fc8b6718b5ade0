#pragma once
// A plug-in base with the product's 150 parameters and one preset slot, for the preset tests.

#include <cstdint>
#include <vector>

#include "GlobalSettings.h"
#include "IPluginBase.h"
#include "ParamKeyTable.h"
#include "ParamTable.h"
#include "PluginIdentity.h"

using namespace ferrolith;

class PresetTestPlugin final : public iplug::IPluginBase {
public:
  PresetTestPlugin() : IPluginBase(MakeConfig()) {
    DeclareAllParams(*this, mSettings);
    GetPreset(0)->name = "Init";
  }

  std::vector<double> Values() const {
    std::vector<double> values;
    for (int i = 0; i < NParams(); ++i) values.push_back(GetParam(i)->Value());
    return values;
  }

  bool SerializeStateChunk(iplug::IByteChunk&) const override { return false; }
  int UnserializeStateChunk(const iplug::IByteChunk&, int startPos) override { return startPos; }

protected:
  int HostCodeFromName(const char*) const override { return 0; }

private:
  static iplug::Config MakeConfig() {
    iplug::Config config;
    config.nParams = 150;
    config.nPresets = 1;
    config.pluginName = identity::kPluginName;
    config.mfrName = identity::kMfrName;
    config.vendorVersion = identity::kVersionInt;
    return config;
  }

  GlobalSettings mSettings;
};

// The indices of the key table, which a preset load resets and a listed-only read keeps to.
inline std::vector<int32_t> KeyTableIndices() {
  std::vector<int32_t> indices;
  for (const ParamKeyEntry& entry : ParamKeyTable())
    if (entry.paramIndex >= 0) indices.push_back(entry.paramIndex);
  return indices;
}
