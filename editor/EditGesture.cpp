/*
 * Turns control edits into host gestures: Change stores the value and opens a gesture only on the
 * first change that moves the parameter, and a change to a different parameter ends the old
 * gesture first. Single uses a temporary whose destructor ends its gesture at once.
 */
#include "EditGesture.h"

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "IParam.h"

namespace ferrolith::editor {

void EditGesture::Change(IControl& control, double normalized, int valIdx) {
  control.SetValue(normalized, valIdx);
  IParam* param = control.GetParam(valIdx);
  IEditorDelegate* delegate = control.GetDelegate();
  if (!param || !delegate ||
      param->ToNormalized(param->FromNormalized(control.GetValue(valIdx))) == param->GetNormalized()) {
    control.SetDirty(false, valIdx);
    return;
  }
  const int paramIdx = control.GetParamIdx(valIdx);
  if (mDelegate && mParamIdx != paramIdx) End();
  if (!mDelegate) {
    mDelegate = delegate;
    mParamIdx = paramIdx;
    mDelegate->BeginParameterGestureFromUI(mParamIdx);
  }
  control.SetDirty(true, valIdx);
}

void EditGesture::End() {
  if (!mDelegate) return;
  mDelegate->EndParameterGestureFromUI(mParamIdx);
  mDelegate = nullptr;
  mParamIdx = -1;
}

void EditGesture::Single(IControl& control, double normalized, int valIdx) {
  EditGesture gesture;
  gesture.Change(control, normalized, valIdx);
}

} // namespace ferrolith::editor
