#pragma once
// A two-state switch drawn from an off and an on picture: each click flips its parameter
// between off and on.

#include "EditorVocabulary.h"
#include "IControl.h"
#include "ISVG.h"

namespace ferrolith::editor {

class IBSwitchControlOrv : public IControl {
public:
  IBSwitchControlOrv(const IRECT& bounds, const ISVG& off, const ISVG& on, int paramIdx, bool draw = true,
                     bool highlight = true);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // The second click of a double click flips the switch again, as a single click would.
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override { OnMouseDown(x, y, mod); }
  void Draw(IGraphics& g) override;

private:
  ISVG mOff, mOn;
  bool mDraw, mHighlight;
};

} // namespace ferrolith::editor
