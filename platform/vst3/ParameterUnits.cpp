/*
 * Maps each parameter's group text to a unit id; lookups fall back to the root or an empty name
 * outside the known range.
 */
#include "ParameterUnits.h"

#include <algorithm>

namespace iplug::vst3 {

ParameterUnits::ParameterUnits(const IPluginBase& plug) {
  mUnitOfParam.assign(static_cast<size_t>(plug.NParams()), 0);
  for (int i = 0; i < plug.NParams(); ++i) {
    const std::string group = plug.GetParam(i)->GetGroup();
    if (group.empty()) continue;
    auto it = std::find(mNames.begin(), mNames.end(), group);
    if (it == mNames.end()) it = mNames.insert(mNames.end(), group);
    // Groups are appended when first seen, so groups "A", "B", "A" on parameters 0 to 2 give units
    // 1, 2, 1.
    mUnitOfParam[static_cast<size_t>(i)] = static_cast<int>(it - mNames.begin()) + 1;
  }
}

std::string ParameterUnits::UnitName(int unitId) const {
  if (unitId == 0) return "Root";
  if (unitId < 0 || unitId > static_cast<int>(mNames.size())) return {};
  return mNames[static_cast<size_t>(unitId - 1)];
}

int ParameterUnits::UnitOfParam(int paramIdx) const {
  // Indices outside the parameters count as the root unit 0.
  return paramIdx >= 0 && paramIdx < static_cast<int>(mUnitOfParam.size()) ? mUnitOfParam[static_cast<size_t>(paramIdx)]
                                                                           : 0;
}

} // namespace iplug::vst3
