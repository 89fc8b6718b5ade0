/*
 * Wraps the base corner resizer to draw off and on SVG pictures, sit flush in the editor's
 * bottom-right corner and turn resize events into plug-in actions. A mouse-down sets the editor's
 * resizer mode from the mode rule, then starts resizing. Later rescales and double clicks read
 * that mode back to choose between the size and the scale action. A negative rule turns off both
 * the mode choice and the actions.
 */
#include "ISBCornerResizerControlOrv.h"

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IPlugStructs.h"

namespace ferrolith::editor {

ISBCornerResizerControlOrv::ISBCornerResizerControlOrv(const IRECT& graphicsBounds, float size, const ISVG& off,
                                                       const ISVG& on, const Actions& actions, int rule, float offsetX,
                                                       float offsetY, bool inverted)
    // The base's own colours are never seen: this control draws its pictures instead.
    : ICornerResizerControl(graphicsBounds, size, IColor(10, 0, 0, 0), IColor(255, 0, 0, 0), IColor(255, 0, 0, 0)),
      sizeRescaleAction(actions.sizeRescale), sizeDoubleClickAction(actions.sizeDoubleClick),
      scaleRescaleAction(actions.scaleRescale), scaleDoubleClickAction(actions.scaleDoubleClick), modeRule(rule),
      pictureOffsetX(offsetX), pictureOffsetY(offsetY), invert(inverted), offPicture(off), onPicture(on),
      svgBounds(0.f, 0.f, size, size) {}

void ISBCornerResizerControlOrv::ChooseResizeMode(const IMouseMod& mod) {
  bool scale;
  switch (modeRule) {
    // Rule 0 scales only while Control is held, rule 1 always sizes, rule 2 always scales; invert
    // then swaps these, so an inverted rule 2 sizes.
    case 0: scale = mod.C; break;
    case 1: scale = false; break;
    case 2: scale = true; break;
    default: return;
  }
  if (invert) scale = !scale;
  GetUI()->SetResizerMode(scale ? EUIResizerMode::Scale : EUIResizerMode::Size);
}

void ISBCornerResizerControlOrv::SendAction(int action) { GetDelegate()->OnParameterChange(action, kUI, -1); }

void ISBCornerResizerControlOrv::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& mod) {
  if (modeRule >= 0) ChooseResizeMode(mod);
  GetUI()->SetResizingInProcess(true);
  SetDirty(false);
}

void ISBCornerResizerControlOrv::OnMouseDoubleClick(float /*x*/, float /*y*/, const IMouseMod& mod) {
  if (modeRule < 0) return;
  ChooseResizeMode(mod);
  // The mode is read back after choosing, so a rule above 2, which leaves it untouched, picks by
  // whatever mode the editor already had.
  const bool size = GetUI()->GetResizerMode() == EUIResizerMode::Size;
  SendAction(size ? sizeDoubleClickAction : scaleDoubleClickAction);
}

void ISBCornerResizerControlOrv::OnRescale() {
  if (modeRule < 0) return;
  const bool size = GetUI()->GetResizerMode() == EUIResizerMode::Size;
  SendAction(size ? sizeRescaleAction : scaleRescaleAction);
}

void ISBCornerResizerControlOrv::OnResize() {
  // Flush in the corner, without the base's one-point inset.
  const float s = svgBounds.W();
  const float w = static_cast<float>(GetUI()->Width()), h = static_cast<float>(GetUI()->Height());
  // With a 500 by 300 editor and a 16-point picture this gives 484,284 to 500,300.
  const IRECT r(w - s, h - s, w, h);
  // The rectangles are set only when they differ from the current one.
  if (!(r == GetRECT())) SetTargetAndDrawRECTs(r);
}

void ISBCornerResizerControlOrv::Draw(IGraphics& g) {
  const IRECT r = GetRECT().GetTranslated(pictureOffsetX, pictureOffsetY);
  const bool lit = GetMouseIsOver() || g.GetResizingInProcess();
  g.DrawSVG(lit ? onPicture : offPicture, r, GetBlend());
}

} // namespace ferrolith::editor
