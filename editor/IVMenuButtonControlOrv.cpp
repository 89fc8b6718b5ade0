/*
 * Turns an enumerated parameter into a popup menu: entries come from the parameter's display texts
 * or, lacking them, from each whole step of its range, and a chosen entry or wheel step is sent
 * through EditGesture::Single. The value text is rewritten inside SetDirty, and Draw stacks
 * background, caption, button and value.
 */
#include "IVMenuButtonControlOrv.h"

#include <algorithm>
#include <cmath>

#include "EditGesture.h"
#include "EditorVocabulary.h"
#include "IGraphics.h"
#include "IParam.h"
#include "TypedValue.h"

namespace ferrolith::editor {

namespace {
// The parameter's entries as (value, text) in menu order.
int EntryCount(const IParam& p) {
  // Without display texts the range gives the count: a 0 to 3 range gives lround(3) + 1 = 4
  // entries.
  return p.NDisplayTexts() > 0 ? p.NDisplayTexts() : static_cast<int>(std::lround(p.GetRange())) + 1;
}

double EntryValue(const IParam& p, int idx) {
  double value = p.GetMin() + idx;
  // With display texts the value stored with each text replaces min + idx.
  if (p.NDisplayTexts() > 0) p.GetDisplayTextAtIdx(idx, &value);
  return value;
}
} // namespace

IVMenuButtonControlOrv::IVMenuButtonControlOrv(const IRECT& bounds, int paramIdx, const char* label,
                                               const IVStyle& style, bool wheel)
    : IControl(bounds, paramIdx), IVectorBase(style, false, true), mWheel(wheel) {
  AttachIControl(this, label);
}

void IVMenuButtonControlOrv::OnMouseDown(float, float, const IMouseMod&) {
  const IParam* p = GetParam();
  if (!p || IsDisabled() || !GetUI()) return;
  mMenu.Clear();
  const double current = p->FromNormalized(GetValue());
  for (int i = 0; i < EntryCount(*p); ++i) {
    const double value = EntryValue(*p, i);
    // The check mark goes on the entry whose plain value equals the current one exactly.
    mMenu.AddItem(p->GetDisplay(value).c_str(), value == current ? IPopupMenu::Item::kChecked : 0);
  }
  GetUI()->ShowPopupMenu(mMenu, GetRECT(), this);
}

void IVMenuButtonControlOrv::OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {
  const IParam* p = GetParam(valIdx);
  if (!menu || !p || menu->GetChosenItemIdx() < 0) return;
  EditGesture::Single(*this, p->ToNormalized(EntryValue(*p, menu->GetChosenItemIdx())), valIdx);
}

void IVMenuButtonControlOrv::OnMouseWheel(float, float, const IMouseMod&, float d) {
  const IParam* p = GetParam();
  if (!mWheel || !p || p->GetRange() <= 0.0) return;
  // The wheel delta is truncated, so a turn under one unit steps nothing.
  const int step = static_cast<int>(d);
  if (step == 0) return;
  // A positive step moves to the lower entry: plain 3 in a 0 to 5 range with d = 1 gives index 2
  // and normalized 0.4; the clamp holds the first and last entries.
  const int index = static_cast<int>(p->FromNormalized(GetValue())) - step;
  EditGesture::Single(*this, std::clamp((index - p->GetMin()) / p->GetRange(), 0.0, 1.0));
}

void IVMenuButtonControlOrv::OnResize() {
  SetTargetRECT(LayoutRects(GetRECT()));
  SetDirty(false);
}

void IVMenuButtonControlOrv::Draw(IGraphics& g) {
  DrawBackground(g, GetRECT());
  DrawLabel(g);
  DrawWidget(g);
  DrawValue(g, false);
}

void IVMenuButtonControlOrv::DrawWidget(IGraphics& g) {
  // The button never shows a pressed state; hover lightens it.
  const IRECT& w = mWidgetBounds;
  // The button fills the middle 80 % of the widget's height.
  const IRECT band{w.L, w.T + 0.1f * w.H(), w.R, w.T + 0.9f * w.H()};
  if (!band.HasArea()) return;
  // Example: roundness 0.5 on an 80 by 20 band gives radius 0.5 * 20 / 2 = 5.
  const float radius = mStyle.roundness * std::min(band.W(), band.H()) / 2.f;
  const float blend = GetBlend();
  if (mStyle.drawShadows)
    g.FillRoundRect(mStyle.GetColor(kSH), band.GetTranslated(mStyle.shadowOffset, mStyle.shadowOffset), radius, blend);
  g.FillRoundRect(mStyle.GetColor(kFG), band, radius, blend);
  // The highlight is laid over the foreground colour rather than replacing it.
  if (GetMouseIsOver()) g.FillRoundRect(mStyle.GetColor(kHL), band, radius, blend);
  if (mStyle.drawFrame) g.DrawRoundRect(mStyle.GetColor(kFR), band, radius, blend, mStyle.frameThickness);
}

void IVMenuButtonControlOrv::SetDirty(bool triggerAction, int valIdx) {
  // Each redraw request, whether from the host or from this control, rewrites the value text from
  // the current value.
  IControl::SetDirty(triggerAction, valIdx);
  if (const IParam* p = GetParam()) {
    SetValueStr(ShownValueText(*p, p->FromNormalized(GetValue())).c_str());
  }
}

void IVMenuButtonControlOrv::DrawValue(IGraphics& g, bool) {
  if (!mStyle.showValue) return;
  const IRECT& v = mValueBounds;
  // The text sits in the band from 5 % to 85 % of the value area's height; the hover flag is not
  // used.
  g.DrawText(mStyle.valueText, mValueStr.c_str(), IRECT{v.L, v.T + 0.05f * v.H(), v.R, v.T + 0.85f * v.H()},
             GetBlend());
}

} // namespace ferrolith::editor
