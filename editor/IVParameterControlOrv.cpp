/*
 * Each input turns a gesture into a normalized value, passes it through the virtual Allowed, then
 * sends it: drags through the open mGesture, which OnMouseUp ends, and single edits through
 * SendOneEdit. The range variant overrides Allowed to read its neighbours' current values through
 * the delegate, and DisplayText applies the same limit when showing the value.
 */
#include "IVParameterControlOrv.h"

#include <algorithm>
#include <cmath>

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IParam.h"
#include "TypedValue.h"

namespace ferrolith::editor {

IVParameterControlOrv::IVParameterControlOrv(const IRECT& bounds, int paramIdx, const ValueBoxStyle& style,
                                             EDirection direction, bool promptDisabled, double gearing, bool showUnit)
    : IControl(bounds, paramIdx), mStyle(style), mDirection(direction), mPromptDisabled(promptDisabled),
      mGearing(gearing), mShowUnit(showUnit) {}

void IVParameterControlOrv::OnMouseDown(float, float, const IMouseMod& mod) {
  // The drag accumulates into this unsnapped copy, so a stepped parameter can cross steps through
  // many small moves.
  mDragValue = GetValue();
  // A Control-click resets, and the drag that follows it leaves the value there.
  mDragBlocked = mod.C;
  if (mod.C)
    if (const IParam* p = GetParam()) SendOneEdit(Allowed(p->GetDefault(true)));
}

void IVParameterControlOrv::OnMouseUp(float, float, const IMouseMod&) { mGesture.End(); }

void IVParameterControlOrv::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
  if (mod.C || mDragBlocked) return;
  const double g = mGearing * (mod.S ? kFineFactor : 1.0);
  const IRECT& r = GetTargetRECT();
  const double extent = mDirection == EDirection::Vertical ? r.H() : r.W();
  if (extent <= 0.0 || g <= 0.0) return;
  const double moved = mDirection == EDirection::Vertical ? -dY : dX;
  // Example: a 20-pixel-high vertical box with gearing 4 moved up 10 pixels adds 10 / 20 / 4 =
  // 0.125; with Shift the gearing becomes 40 and the same move adds 0.0125.
  mDragValue = std::clamp(mDragValue + moved / extent / g, 0.0, 1.0);
  double value = mDragValue;
  if (const IParam* p = GetParam(); p && p->GetStepped() && p->GetStep() > 0.0 && p->GetRange() > 0.0) {
    // Enumerations snap towards the lower entry.
    const double plain = mDragValue * p->GetRange() + p->GetMin();
    // The remainder of plain by the step is removed: range 0 to 10, step 1 and drag value 0.57
    // give plain 5.7, then 5, then 0.5.
    value = (plain - std::fmod(plain, p->GetStep()) - p->GetMin()) / p->GetRange();
  }
  mGesture.Change(*this, Allowed(std::clamp(value, 0.0, 1.0)));
}

void IVParameterControlOrv::OnMouseDoubleClick(float, float, const IMouseMod&) {
  const IParam* p = GetParam();
  if (mPromptDisabled || !p || !GetUI()) return;
  GetUI()->CreateTextEntry(*this, mStyle.labelText, GetRECT(), p->GetDisplay(p->FromNormalized(GetValue())).c_str());
}

void IVParameterControlOrv::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
  const IParam* p = GetParam();
  if (!p || d == 0.f) return;
  double value;
  if (p->GetStepped() && p->GetStep() > 0.0 && p->GetRange() > 0.0) {
    // A stepped parameter moves one step per wheel event whatever the size of d, and rounding to
    // thousandths keeps repeated fractional steps from drifting.
    double plain = p->FromNormalized(GetValue()) + (d > 0.f ? p->GetStep() : -p->GetStep());
    plain = std::round(std::clamp(plain, p->GetMin(), p->GetMax()) * 1000.0) / 1000.0;
    value = (plain - p->GetMin()) / p->GetRange();
  } else {
    // Control takes precedence over Shift; d = 2 with Shift adds 0.002.
    const double increment = mod.C ? kCoarseWheelStep : mod.S ? kFineWheelStep : kWheelStep;
    value = GetValue() + static_cast<double>(d) * increment;
  }
  SendOneEdit(Allowed(std::clamp(value, 0.0, 1.0)));
}

void IVParameterControlOrv::OnTextEntryCompletion(const char* text, int valIdx) {
  const IParam* p = GetParam(valIdx);
  double plain = 0.0;
  // An unreadable entry sends nothing; the redraw puts the current value's text back.
  if (p && text && ReadTypedValue(*p, text, plain)) SendOneEdit(Allowed(p->ToNormalized(plain)));
  else SetDirty(false);
}

std::string IVParameterControlOrv::DisplayText() const {
  const IParam* p = GetParam();
  if (!p) return {};
  // The stored value is limited first, so the box shows where the neighbours would hold a value
  // lying outside their window.
  const double plain = p->FromNormalized(Allowed(GetValue()));
  return ShownValueText(*p, plain, mShowUnit);
}

void IVParameterControlOrv::Draw(IGraphics& g) {
  // The style record's fields in order: a flag the box does not read, the fill flag, the frame
  // flag, corner radius, frame thickness, fill colour, frame colour, the text style.
  const IRECT& r = GetRECT();
  if (mStyle.showValueFrame) {
    if (mStyle.roundness > 0.f) g.PathRoundRect(r, mStyle.roundness);
    else g.PathRect(r);
    g.PathFill(IFillPattern(mStyle.backgroundColor));
  }
  if (mStyle.drawShadow) {
    if (mStyle.roundness > 0.f)
      g.DrawRoundRect(mStyle.valueFieldColor, r, mStyle.roundness, GetBlend(), mStyle.valueFieldPad);
    else g.DrawRect(mStyle.valueFieldColor, r, GetBlend(), mStyle.valueFieldPad);
  }
  // Without a parameter the box and frame are drawn but no text.
  if (!GetParam()) return;
  IText text = mStyle.labelText;
  // A disabled box draws its text at half its alpha.
  if (IsDisabled()) text.fgColor.A /= 2;
  g.DrawText(text, DisplayText().c_str(), r);
}

void IVParameterControlOrv::SendOneEdit(double normalized) {
  // Any drag gesture still open is closed first, so the single edit stands on its own.
  mGesture.End();
  EditGesture::Single(*this, normalized);
}

void IVParameterControlRangeOrv::SetNeighbours(int lowerParamIdx, int upperParamIdx, double gap) {
  mLower = lowerParamIdx;
  mUpper = upperParamIdx;
  mGap = gap;
}

double IVParameterControlRangeOrv::Allowed(double normalized) const {
  const IParam* own = GetParam();
  IEditorDelegate* delegate = GetDelegate();
  if (!own || !delegate) return normalized;
  double plain = own->FromNormalized(normalized);
  // Where a neighbour is not found, the parameter's own bound stays.
  double lower = own->GetMin(), upper = own->GetMax();
  // Neighbours are read as plain values: lower at 200, upper at 2000 and gap 50 give a window of
  // 250 to 1950, so a wanted 100 becomes 250.
  if (const IParam* p = delegate->GetParamFromUI(mLower)) lower = p->Value() + mGap;
  if (const IParam* p = delegate->GetParamFromUI(mUpper)) upper = p->Value() - mGap;
  // When the window closes up, the upper bound wins.
  plain = std::min(upper, std::max(lower, plain));
  return own->ToNormalized(plain);
}

} // namespace ferrolith::editor
