/*
 * Both functions reach the parameter through control.GetParam(slot). Setting clamps to the
 * parameter's limits rounded to float, and the normalised result is clamped to 0..1 before
 * SetValue.
 */
#include "SlotValues.h"

#include <algorithm>
#include <cmath>

#include "IParam.h"

namespace ferrolith::displays {

double SlotRealValue(const iplug::igraphics::IControl& control, int slot) {
  const iplug::IParam* param = control.GetParam(slot);
  return param ? param->FromNormalized(control.GetValue(slot)) : 0.0;
}

void SetSlotFromRealValue(iplug::igraphics::IControl& control, int slot, double value) {
  const iplug::IParam* param = control.GetParam(slot);
  if (!param || !std::isfinite(value)) return;
  const double lo = static_cast<float>(param->GetMin()), hi = static_cast<float>(param->GetMax());
  value = std::clamp(value, lo, hi);
  if (param->GetStepped() && param->GetStep() > 0.0)
    value = lo + std::round((value - lo) / param->GetStep()) * param->GetStep();
  // Snapping can overshoot: with min 0, max 1.3 and step 0.5, a value of 1.3 snaps to 1.5, which
  // is clamped back here.
  value = std::clamp(value, lo, hi);
  control.SetValue(std::clamp(param->ToNormalized(value), 0.0, 1.0), slot);
}

} // namespace ferrolith::displays
