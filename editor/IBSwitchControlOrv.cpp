/*
 * Flips its parameter on each click and, unless drawing is off, draws it through the shared
 * picture-button look.
 */
#include "IBSwitchControlOrv.h"

#include "EditGesture.h"
#include "EditorVocabulary.h"
#include "PictureButtonLook.h"

namespace ferrolith::editor {

IBSwitchControlOrv::IBSwitchControlOrv(const IRECT& bounds, const ISVG& off, const ISVG& on, int paramIdx, bool draw,
                                       bool highlight)
    : IControl(bounds, paramIdx), mOff(off), mOn(on), mDraw(draw), mHighlight(highlight) {}

void IBSwitchControlOrv::OnMouseDown(float, float, const IMouseMod&) {
  // Any value from 0.5 up counts as on, so 0.7 is sent as 0 and 0.2 as 1.
  EditGesture::Single(*this, GetValue() >= 0.5 ? 0.0 : 1.0);
}

void IBSwitchControlOrv::Draw(IGraphics& g) {
  if (mDraw) DrawPictureButton(g, *this, mOff, mOn, mHighlight);
}

} // namespace ferrolith::editor
