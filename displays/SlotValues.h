#pragma once
// A control's value slots in their parameters' own units: the real value of a slot (through
// the parameter's shape, step and range) and setting a slot from one (clamped, snapped to the
// step, clamped again, normalised). Setting neither redraws nor notifies anybody.

#include "IControl.h"

namespace ferrolith::displays {

// 0 for a slot without a parameter.
double SlotRealValue(const iplug::igraphics::IControl& control, int slot);
// Values that are not finite are refused and leave the slot as it was.
void SetSlotFromRealValue(iplug::igraphics::IControl& control, int slot, double value);

} // namespace ferrolith::displays
