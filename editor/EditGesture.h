#pragma once
// One user edit of a control's bound parameter as the host sees it: the gesture opens at the
// first change that moves the parameter, every further change is sent inside it, and End
// closes it. An edit that never changes the value reaches the host not at all.

#include "EditorVocabulary.h"
#include "IControl.h"

namespace ferrolith::editor {

class EditGesture {
public:
  EditGesture() = default;
  EditGesture(const EditGesture&) = delete;
  EditGesture& operator=(const EditGesture&) = delete;
  ~EditGesture() { End(); }

  // Stores the normalised value in the control, redraws it and, when the parameter moves,
  // sends the value to the plug-in.
  void Change(IControl& control, double normalized, int valIdx = 0);
  void End();
  bool IsOpen() const { return mDelegate != nullptr; }

  // A whole edit of one change: a click, a wheel step, a menu choice, a typed value.
  static void Single(IControl& control, double normalized, int valIdx = 0);

private:
  IEditorDelegate* mDelegate = nullptr;
  int mParamIdx = -1;
};

} // namespace ferrolith::editor
