/*
 * Draws a momentary picture button: a press shows the on picture when mShowPressed is set,
 * redraws, then sends the action tag to the delegate as a parameter change from the UI with no
 * value index; the release shows the off picture again.
 */
#include "IBClickButtonControlOrv.h"

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "PictureButtonLook.h"

namespace ferrolith::editor {

namespace {
// Source code passed with each action sent as a parameter change.
constexpr int kSourceUI = 3;
}

IBClickButtonControlOrv::IBClickButtonControlOrv(const IRECT& bounds, const ISVG& off, const ISVG& on, int actionTag,
                                                 bool showPressed, bool highlight)
    : IControl(bounds), mOff(off), mOn(on), mActionTag(actionTag), mShowPressed(showPressed), mHighlight(highlight) {}

void IBClickButtonControlOrv::OnMouseDown(float, float, const IMouseMod&) {
  if (mShowPressed) SetValue(1.0);
  SetDirty(false);
  // Last: the action may open a dialog, which first releases this button.
  if (mActionTag != -1 && GetDelegate()) GetDelegate()->OnParameterChange(mActionTag, kSourceUI, -1);
}

void IBClickButtonControlOrv::OnMouseUp(float, float, const IMouseMod&) {
  if (mShowPressed) SetValue(0.0);
  SetDirty(false);
}

void IBClickButtonControlOrv::Draw(IGraphics& g) { DrawPictureButton(g, *this, mOff, mOn, mHighlight); }

} // namespace ferrolith::editor
