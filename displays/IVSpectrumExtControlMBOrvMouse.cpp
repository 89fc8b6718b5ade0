// The spectrum display's band handles under the mouse. Every press starts one host gesture that
// the release ends; what a click or a drag changes reaches the host as the changed parameters
// only.

#include <algorithm>
#include <cmath>

#include "IParam.h"
#include "IVSpectrumExtControlMBOrv.h"
#include "SlotValues.h"
#include "SpectrumAxes.h"

namespace ferrolith::displays {

using namespace spectrum;

// A handle with an empty rectangle is never hit, so it cannot be hovered, clicked or reset.
template <int NSignals, int NSamples, int ReservedA, int ReservedB>
bool IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::HandleContains(int handle, float x,
                                                                                         float y) const {
  const IRECT& r = mHandleRect[static_cast<size_t>(handle)];
  return !r.Empty() && r.Contains(x, y);
}

// Hover flags are set here from a hit test of every handle. A later drag moves the flagged handles
// without testing again.
template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnMouseOver(float x, float y,
                                                                                      const IMouseMod&) {
  mPointerX = x;
  mPointerY = y;
  mMouseIsOver = true;
  if (IsMultiBand())
    for (int h = 0; h < kNumHandles; ++h) mHover[static_cast<size_t>(h)] = HandleContains(h, x, y);
  SetDirty(false);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnMouseOut() {
  // Clearing the flags keeps a later drag from moving a handle the pointer has left.
  mMouseIsOver = false;
  mHover.fill(false);
  SetDirty(false);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnMouseDown(float x, float y,
                                                                                      const IMouseMod& mod) {
  mPointerX = x;
  mPointerY = y;
  // Begin ends any open gesture and snapshots the values. It comes before the single-band return
  // so that every release has a gesture to end.
  mGesture.Begin(*this);
  if (!IsMultiBand()) return;
  for (int band = 0; band < 3; ++band) {
    if (!HandleContains(kLevel1 + band, x, y)) continue;
    // With modifier S held, the click toggles the band's active slot: a value that truncates to 0
    // or below becomes 1, and any other value becomes 0. A plain click selects the band.
    if (mod.S) {
      const int activeSlot = kSlotBandActive1 + band;
      SetSlotFromRealValue(*this, activeSlot, static_cast<int>(SlotRealValue(*this, activeSlot)) <= 0 ? 1.0 : 0.0);
    } else {
      SetSlotFromRealValue(*this, kSlotActiveBand, band);
    }
  }
  mGesture.SendChanges(*this);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnMouseUp(float, float, const IMouseMod&) {
  mGesture.End();
  SetDirty(false);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnMouseDrag(float x, float y, float dX,
                                                                                      float dY, const IMouseMod&) {
  mPointerX = x;
  mPointerY = y;
  const float w = mPlotRect.W(), h = mPlotRect.H();
  // A plot without area has no scale to turn pointer movement into values.
  if (!IsMultiBand() || !(w > 0.f) || !(h > 0.f) || !std::isfinite(dX) || !std::isfinite(dY)) {
    SetDirty(false);
    return;
  }
  for (int band = 0; band < 3; ++band) {
    if (!mHover[static_cast<size_t>(kLevel1 + band)]) continue;
    const int slot = kSlotBandLevel1 + band;
    // Dragging down lowers the level: with a plot 200 high, dY = 10 takes 10 / 200 * 48 = 2.4 dB
    // off.
    SetSlotFromRealValue(*this, slot, SlotRealValue(*this, slot) - dY / h * kBandLevelSpanDB);
  }
  // dX is read as decades of the log axis: with a plot 400 wide, dX = 40 gives 0.33 decades, so
  // 1000 Hz becomes about 2138 Hz.
  const double decades = dX / w * kLogSpan;
  // Crossover 1 is held between 10 Hz and 1 Hz below crossover 2. Crossover 2, set next against
  // the updated crossover 1, is held between 1 Hz above it and 20 kHz.
  if (mHover[kCrossover1]) {
    const double f = std::pow(10.0, std::log10(SlotRealValue(*this, kSlotCrossover1)) + decades);
    SetSlotFromRealValue(*this, kSlotCrossover1,
                         std::min(SlotRealValue(*this, kSlotCrossover2) - 1.0, std::max(10.0, f)));
  }
  if (mHover[kCrossover2]) {
    const double f = std::pow(10.0, std::log10(SlotRealValue(*this, kSlotCrossover2)) + decades);
    SetSlotFromRealValue(*this, kSlotCrossover2,
                         std::min(20000.0, std::max(SlotRealValue(*this, kSlotCrossover1) + 1.0, f)));
  }
  // Runs once, after every slot is set and before the changes go to the host.
  LayoutBands(true);
  mGesture.SendChanges(*this);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnMouseDoubleClick(float x, float y,
                                                                                             const IMouseMod&) {
  if (!IsMultiBand()) return;
  mGesture.Begin(*this);
  // Resets each hit handle to its parameter's default as a gesture of its own. The slot is the
  // handle index added to kSlotCrossover1.
  for (int handle : {kLevel1, kLevel2, kLevel3, kCrossover1, kCrossover2}) {
    if (!HandleContains(handle, x, y)) continue;
    const int slot = kSlotCrossover1 + handle;
    // A slot without a parameter has no default and keeps its value.
    if (const iplug::IParam* param = GetParam(slot)) SetSlotFromRealValue(*this, slot, param->GetDefault());
  }
  mGesture.SendChanges(*this);
  mGesture.End();
  LayoutBands(true);
}

// The definitions live in this file, so only these template arguments get compiled members to link
// against.
template bool IVSpectrumExtControlMBOrv<2, 4096, 0, 0>::HandleContains(int, float, float) const;
template void IVSpectrumExtControlMBOrv<2, 4096, 0, 0>::OnMouseOver(float, float, const IMouseMod&);
template void IVSpectrumExtControlMBOrv<2, 4096, 0, 0>::OnMouseOut();
template void IVSpectrumExtControlMBOrv<2, 4096, 0, 0>::OnMouseDown(float, float, const IMouseMod&);
template void IVSpectrumExtControlMBOrv<2, 4096, 0, 0>::OnMouseUp(float, float, const IMouseMod&);
template void IVSpectrumExtControlMBOrv<2, 4096, 0, 0>::OnMouseDrag(float, float, float, float, const IMouseMod&);
template void IVSpectrumExtControlMBOrv<2, 4096, 0, 0>::OnMouseDoubleClick(float, float, const IMouseMod&);

} // namespace ferrolith::displays
