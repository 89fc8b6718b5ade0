#pragma once
// The VST3 units the host shows as parameter folders: one per distinct parameter group,
// numbered from 1 in the order of each group's lowest parameter index. Parameters without a
// group belong to the root unit 0.

#include <string>
#include <vector>

#include "IPluginBase.h"

namespace iplug::vst3 {

class ParameterUnits {
public:
  explicit ParameterUnits(const IPluginBase& plug);

  int NUnits() const { return static_cast<int>(mNames.size()) + 1; } // the root included
  // Name of unit `unitId` (0 is the root); empty outside the range.
  std::string UnitName(int unitId) const;
  int UnitOfParam(int paramIdx) const;

private:
  std::vector<std::string> mNames; // unit i + 1
  std::vector<int> mUnitOfParam;
};

} // namespace iplug::vst3
