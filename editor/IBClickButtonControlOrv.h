#pragma once
// A momentary button drawn from an off and an on picture: a press sends its action to the
// plug-in once, and the on picture shows while the button is held.

#include "EditorVocabulary.h"
#include "IControl.h"
#include "ISVG.h"

namespace ferrolith::editor {

class IBClickButtonControlOrv : public IControl {
public:
  IBClickButtonControlOrv(const IRECT& bounds, const ISVG& off, const ISVG& on, int actionTag, bool showPressed = true,
                          bool highlight = true);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  // The second click of a double click is a press like the first.
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override { OnMouseDown(x, y, mod); }
  void Draw(IGraphics& g) override;

private:
  ISVG mOff, mOn;
  int mActionTag;
  bool mShowPressed, mHighlight;
};

} // namespace ferrolith::editor
