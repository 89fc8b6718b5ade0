#pragma once
// The platform's window-corner resizer: a triangle in the bottom-right corner whose drag the
// graphics turns into a new drawing scale (or size), depending on the resize mode.

#include "IControl.h"

namespace iplug::igraphics {

class ICornerResizerControl : public IControl {
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color, const IColor& mouseOverColor,
                        const IColor& dragColor);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void Draw(IGraphics& g) override;

protected:
  float mSize;

private:
  IColor mColor, mMouseOverColor, mDragColor;
};

} // namespace iplug::igraphics
