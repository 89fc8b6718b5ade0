/*
 * Implements the knob and slider mouse handling. A press either opens value entry over the value
 * text or snapshots the normalised value, each drag event moves that snapshot and sends it through
 * one EditGesture, and the release closes the gesture. Wheel steps, double-click resets and typed
 * values go through SendOneEdit instead. SetDirty is overridden so the shown value text follows
 * every value change, whatever its source.
 */
#include "DragValueControl.h"

#include <algorithm>
#include <cmath>

#include "EditorVocabulary.h"
#include "IGraphics.h"
#include "IParam.h"
#include "TypedValue.h"

namespace ferrolith::editor {

DragValueControl::DragValueControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                   bool valueIsEditable, bool valueInWidget, double gearing)
    : IControl(bounds, paramIdx), IVectorBase(style, false, valueInWidget), mValueEditable(valueIsEditable),
      mGearing(gearing) {
  AttachIControl(this, label);
}

void DragValueControl::OnInit() {
  // The parameter's name is used only when the constructor gave no label.
  if (const IParam* p = GetParam(); p && mLabelStr.empty()) SetLabelStr(p->GetName());
  SetDirty(false);
}

void DragValueControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  // Right-button presses neither open value entry nor start a drag.
  if (mod.R) return;
  if (HitsValue(x, y)) {
    if (const IParam* p = GetParam(); p && GetUI())
      GetUI()->CreateTextEntry(*this, mStyle.valueText, mValueBounds, p->GetDisplay().c_str());
    return;
  }
  // The unsnapped drag position is kept apart from the value sent, so small moves on a stepped
  // parameter add up instead of snapping back on each event.
  mDragValue = GetValue();
}

void DragValueControl::OnMouseUp(float, float, const IMouseMod&) { mGesture.End(); }

void DragValueControl::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod) {
  // Example: a span of 100 points and gearing 2 give 200 points for the whole range; with Control
  // or Shift, 2000.
  const double span = static_cast<double>(DragSpan()) * mGearing * (mod.C || mod.S ? kFineFactor : 1.0);
  if (span <= 0.0) return;
  // Screen y grows downward, so dragging up (negative dY) raises the value; 20 points up over a
  // 200-point span adds 0.1.
  mDragValue = std::clamp(mDragValue - static_cast<double>(dY) / span, 0.0, 1.0);
  double value = mDragValue;
  // Round-tripping through the plain value snaps to the nearest step.
  if (const IParam* p = GetParam(); p && p->GetStepped()) value = p->ToNormalized(p->FromNormalized(value));
  mGesture.Change(*this, value);
}

void DragValueControl::OnMouseDoubleClick(float x, float y, const IMouseMod&) {
  // A double click on the value text belongs to the text entry, not a reset.
  if (HitsValue(x, y)) return;
  if (const IParam* p = GetParam()) SendOneEdit(p->GetDefault(true));
}

void DragValueControl::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
  const IParam* p = GetParam();
  if (!p || d == 0.f) return;
  double value;
  if (p->GetStepped() && p->GetStep() > 0.0) {
    // One step in plain units per event, whatever the size of d.
    value = p->ToNormalized(p->Value() + (d > 0.f ? p->GetStep() : -p->GetStep()));
  } else {
    // Example: d of 2 adds 0.02, or 0.002 with Control or Shift.
    value = GetValue() + static_cast<double>(d) * (mod.C || mod.S ? kFineWheelStep : kWheelStep);
  }
  SendOneEdit(std::clamp(value, 0.0, 1.0));
}

void DragValueControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  const bool over = HitsValue(x, y);
  // Redraws only when the pointer crosses the value text's edge.
  if (over != mValueMouseOver) {
    mValueMouseOver = over;
    IControl::SetDirty(false);
  }
  IControl::OnMouseOver(x, y, mod);
}

void DragValueControl::OnMouseOut() {
  if (mValueMouseOver) {
    mValueMouseOver = false;
    IControl::SetDirty(false);
  }
  IControl::OnMouseOut();
}

void DragValueControl::OnTextEntryCompletion(const char* text, int valIdx) {
  const IParam* p = GetParam(valIdx);
  double plain = 0.0;
  // Unreadable or missing text sends nothing; the redraw puts back the current value's text.
  if (!p || !text || !ReadTypedValue(*p, text, plain)) {
    SetDirty(false);
    return;
  }
  SendOneEdit(p->ToNormalized(plain));
}

void DragValueControl::SetDirty(bool triggerAction, int valIdx) {
  IControl::SetDirty(triggerAction, valIdx);
  if (const IParam* p = GetParam()) {
    SetValueStr(ShownValueText(*p, p->FromNormalized(GetValue())).c_str());
  }
}

void DragValueControl::SendOneEdit(double normalized) {
  // Closes any drag gesture still open, so the host never sees two gestures overlapping.
  mGesture.End();
  EditGesture::Single(*this, normalized);
}

} // namespace ferrolith::editor
