#pragma once
// The editor's corner resizer: an SVG picture in the bottom-right corner that lights up under
// the pointer or while resizing. A drag rescales the editor; every rescale and double click
// becomes an action for the plug-in, chosen by the resize mode.

#include "EditorVocabulary.h"
#include "ICornerResizerControl.h"
#include "ISVG.h"

namespace ferrolith::editor {

class ISBCornerResizerControlOrv : public ICornerResizerControl {
public:
  struct Actions {
    int sizeRescale = -1;
    int sizeDoubleClick = -1;
    int scaleRescale = -1;
    int scaleDoubleClick = -1;
  };

  ISBCornerResizerControlOrv(const IRECT& graphicsBounds, float size, const ISVG& offPicture, const ISVG& onPicture,
                             const Actions& actions, int modeRule = 2, float pictureOffsetX = 1.f,
                             float pictureOffsetY = 1.f, bool invert = false);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override;
  void OnRescale() override;
  void OnResize() override;
  void Draw(IGraphics& g) override;

  int sizeRescaleAction, sizeDoubleClickAction, scaleRescaleAction, scaleDoubleClickAction;
  // How a mouse-down chooses the resize mode; negative: never chooses and never sends.
  int modeRule;
  float pictureOffsetX, pictureOffsetY;
  bool invert;
  ISVG offPicture, onPicture;
  IRECT svgBounds;

private:
  // Sets the editor's resize mode as the mode rule says (rules 0 to 2 only).
  void ChooseResizeMode(const IMouseMod& mod);
  void SendAction(int action);
};

} // namespace ferrolith::editor
