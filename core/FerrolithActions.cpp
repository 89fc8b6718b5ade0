// The editor's commands that need no editor: the A/B store's swap and copy, the measurement
// reset and a stage's output volume set to its ceiling.

#include <utility>
#include <vector>

#include "Ferrolith.h"
#include "ParamIds.h"

namespace ferrolith {

bool Ferrolith::OnPlugAction(int action) {
  switch (action) {
    case kActionABCopy: CopyToOtherABSlot(); return true;
    case kActionResetMeasurement:
      mEngine.RequestMeasurementReset();
      mEngine.RequestPeakDisplayReset();
      return true;
    case kActionClip0MatchOutputToCeil:
    case kActionClip1MatchOutputToCeil:
    case kActionClip2MatchOutputToCeil:
    case kActionClip3MatchOutputToCeil: MatchOutputToCeiling(action - kActionClip0MatchOutputToCeil); return true;
    default: return false;
  }
}

void Ferrolith::SwapABSlots() {
  if (mABStore.busy) return;
  mABStore.busy = true;
  // The values go in as they were stored (a parameter only keeps them inside its range), and the
  // current ones are stored as they are, so that two swaps give back exactly what was there.
  std::vector<std::pair<int, double>> incoming;
  const size_t count = mABStore.NumEntries();
  incoming.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const int paramIdx = mABStore.paramIndices[i];
    const iplug::IParam* param = GetParam(paramIdx);
    if (!param) continue;
    incoming.emplace_back(paramIdx, mABStore.storedValues[i]);
    mABStore.storedValues[i] = param->Value();
  }
  SetParametersAndNotify(incoming);
  mABStore.busy = false;
}

void Ferrolith::CopyToOtherABSlot() {
  for (size_t i = 0; i < mABStore.NumEntries(); ++i)
    if (const iplug::IParam* param = GetParam(mABStore.paramIndices[i])) mABStore.storedValues[i] = param->Value();
}

void Ferrolith::MatchOutputToCeiling(int stage) {
  if (GetParam(ClipParamIdx(stage, kClipDualModeOffset))->Value() != 0.0) return;
  const int volumeIdx = ClipParamIdx(stage, kClipOutputVolumeOffset);
  const double volume = GetParam(volumeIdx)->Constrain(-GetParam(ClipParamIdx(stage, kClipCeilingPOffset))->Value());
  SetParameterAndNotify(volumeIdx, false, volume);
}

} // namespace ferrolith
