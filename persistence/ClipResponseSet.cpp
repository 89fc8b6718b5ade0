/*
 * Reads and writes a stage's 13 clip parameters by mapping each set position through the offset
 * table; for example, stage 1 (base 30) at position 0 is parameter 55.
 */
#include "ClipResponseSet.h"

#include "IPluginBase.h"

namespace ferrolith {

namespace {

template <typename Read>
ClipResponseValues Gather(const iplug::IPluginBase& plugin, int stageBase, Read read) {
  ClipResponseValues values{};
  for (size_t k = 0; k < kClipResponseCount; ++k) {
    const iplug::IParam* param = plugin.GetParam(ClipResponseParamIndex(stageBase, k));
    // An index that has no parameter gives 0.0, so every position of the returned array is set.
    values[k] = param ? read(*param) : 0.0;
  }
  return values;
}

} // namespace

ClipResponseValues CurrentClipResponse(const iplug::IPluginBase& plugin, int stageBase) {
  return Gather(plugin, stageBase, [](const iplug::IParam& p) { return p.Value(); });
}

ClipResponseValues DefaultClipResponse(const iplug::IPluginBase& plugin, int stageBase) {
  return Gather(plugin, stageBase, [](const iplug::IParam& p) { return p.GetDefault(); });
}

void ApplyClipResponse(const ClipResponseValues& values, int stageBase,
                       const std::function<void(int paramIdx, double plainValue)>& setParameter) {
  // Values go out in set order; what happens to an index without a parameter is up to
  // setParameter.
  for (size_t k = 0; k < kClipResponseCount; ++k) setParameter(ClipResponseParamIndex(stageBase, k), values[k]);
}

} // namespace ferrolith
