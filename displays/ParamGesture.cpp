/*
 * Begin, SendChanges and End share mControl, mSent and mBegun. SendChanges compares each slot with
 * mSent, records it, and adds a parameter to mBegun the first time it is sent. End walks mBegun to
 * close the host gestures, then clears all three.
 */
#include "ParamGesture.h"

#include <algorithm>

#include "IEditorDelegate.h"

namespace ferrolith::displays {

void ParamGesture::Begin(iplug::igraphics::IControl& control) {
  // Closing any open gesture first keeps every host begin paired with an end.
  End();
  mControl = &control;
  mSent.resize(static_cast<size_t>(control.NVals()));
  for (int i = 0; i < control.NVals(); ++i) mSent[static_cast<size_t>(i)] = control.GetValue(i);
}

bool ParamGesture::SendChanges(iplug::igraphics::IControl& control) {
  if (mControl != &control) Begin(control);
  iplug::IEditorDelegate* delegate = control.GetDelegate();
  bool sent = false;
  for (int i = 0; i < control.NVals(); ++i) {
    const double value = control.GetValue(i);
    const int paramIdx = control.GetParamIdx(i);
    if (value == mSent[static_cast<size_t>(i)] || paramIdx < 0) continue;
    mSent[static_cast<size_t>(i)] = value;
    // The new value is recorded even without a delegate, so it is not resent at the next step.
    if (!delegate) continue;
    if (std::find(mBegun.begin(), mBegun.end(), paramIdx) == mBegun.end()) {
      mBegun.push_back(paramIdx);
      delegate->BeginParameterGestureFromUI(paramIdx);
    }
    delegate->SetParameterFromUI(paramIdx, value);
    sent = true;
  }
  control.SetDirty(false);
  return sent;
}

void ParamGesture::End() {
  if (mControl) {
    if (iplug::IEditorDelegate* delegate = mControl->GetDelegate())
      for (int paramIdx : mBegun) delegate->EndParameterGestureFromUI(paramIdx);
  }
  mBegun.clear();
  mSent.clear();
  mControl = nullptr;
}

} // namespace ferrolith::displays
