/*
 * Implements the base control's state: bound values (parameter index plus normalised value),
 * hover, visibility, enabled and dirty flags, and partial dirty rectangles. Values enter through
 * SetValue, which clamps, or through SetValueFromDelegate, which also marks the control for
 * redraw. SetDirty with the trigger pushes values back through the delegate and runs the action.
 * AttachTo, called by the graphics, must come before anything that needs the delegate or the
 * graphics.
 */
#include "IControl.h"

#include <algorithm>

#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IParam.h"

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action)) {
  mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action)) {
  for (int p : params) mVals.push_back({p, 0.0});
  // An empty list still gets one unbound slot, so index 0 always exists.
  if (mVals.empty()) mVals.push_back({-1, 0.0});
}

void IControl::AttachTo(IGraphics& graphics, IEditorDelegate& delegate, int tag, const char* group) {
  mGraphics = &graphics;
  mDelegate = &delegate;
  mTag = tag;
  mGroup = group ? group : "";
  // A bound control starts from its parameter's current value.
  for (int i = 0; i < NVals(); ++i)
    if (IParam* p = GetParam(i)) mVals[static_cast<size_t>(i)].value = p->GetNormalized();
}

void IControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}

// An index of -1 resets every bound value.
void IControl::OnMouseDoubleClick(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) { SetValueToDefault(-1); }

void IControl::OnMouseOver(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
  if (!mMouseIsOver) {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut() {
  if (mMouseIsOver) {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
  // No action is triggered, so a value coming from the plug-in is not sent back to it.
  if (GetValue(valIdx) != value) {
    SetValue(value, valIdx);
    SetDirty(false);
  }
}

void IControl::SetValue(double value, int valIdx) {
  // Out-of-range indices are ignored; e.g. 1.3 is stored as 1.0.
  if (valIdx >= 0 && valIdx < NVals()) mVals[static_cast<size_t>(valIdx)].value = std::clamp(value, 0.0, 1.0);
}

double IControl::GetValue(int valIdx) const {
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

int IControl::GetParamIdx(int valIdx) const {
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx : -1;
}

bool IControl::LinkedToParam(int paramIdx) const {
  return paramIdx >= 0 &&
         std::any_of(mVals.begin(), mVals.end(), [paramIdx](const BoundValue& v) { return v.paramIdx == paramIdx; });
}

IParam* IControl::GetParam(int valIdx) const {
  const int idx = GetParamIdx(valIdx);
  return idx >= 0 && mDelegate ? mDelegate->GetParamFromUI(idx) : nullptr;
}

void IControl::SetValueToDefault(int valIdx) {
  for (int i = 0; i < NVals(); ++i) {
    // An index of -1 takes every slot; otherwise only the matching one.
    if (valIdx >= 0 && i != valIdx) continue;
    if (IParam* p = GetParam(i)) SetValue(p->GetDefault(true), i);
  }
  // The trigger sends the defaults to the plug-in and runs the action.
  SetDirty(true, valIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
  mDirty = true;
  if (!triggerAction) return;
  if (mDelegate) {
    for (int i = 0; i < NVals(); ++i) {
      if (valIdx >= 0 && i != valIdx) continue;
      const int paramIdx = GetParamIdx(i);
      if (paramIdx >= 0) mDelegate->SetParameterFromUI(paramIdx, GetValue(i));
    }
  }
  if (mActionFunc) mActionFunc(this);
}

void IControl::SetDirtyPart(const IRECT& part) {
  // Once the whole control is marked, parts add nothing.
  if (mDirty) return;
  const IRECT inside = part.Intersect(mRECT);
  if (!inside.HasArea()) return;
  // The ninth part marks the whole control and drops the list.
  if (mNumDirtyParts == kMaxDirtyParts) {
    mDirty = true;
    mNumDirtyParts = 0;
    return;
  }
  mDirtyParts[static_cast<size_t>(mNumDirtyParts++)] = inside;
}

std::span<const IRECT> IControl::DirtyParts() const {
  if (mDirty) return {};
  return {mDirtyParts.data(), static_cast<size_t>(mNumDirtyParts)};
}

void IControl::Hide(bool hide) {
  if (mHidden == hide) return;
  mHidden = hide;
  // The flag keeps a hidden control needing one more redraw, so its last drawing gets painted
  // over.
  if (hide) mHiddenSinceDraw = true;
  if (hide) mMouseIsOver = false;
  mDirty = true;
}

void IControl::SetDisabled(bool disable) {
  if (mDisabled == disable) return;
  mDisabled = disable;
  mDirty = true;
}

void IControl::SetRECT(const IRECT& bounds) {
  // The old rectangle is marked on the graphics first, because the control's own dirtiness covers
  // only the new one.
  if (mGraphics) mGraphics->SetRegionDirty(mRECT); // the area it leaves
  mRECT = bounds;
  mDirty = true;
  if (mGraphics) OnResize();
}

void IControl::SetTargetAndDrawRECTs(const IRECT& bounds) {
  mTargetRECT = bounds;
  SetRECT(bounds);
}

} // namespace iplug::igraphics
