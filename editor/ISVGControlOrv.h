#pragma once
// A fixed picture (the logos): drawn at full opacity, deaf to the mouse.

#include "IControl.h"
#include "ISVG.h"

namespace iplug::igraphics {

class ISVGControlOrv : public IControl {
public:
  ISVGControlOrv(const IRECT& bounds, const ISVG& picture) : IControl(bounds), mPicture(picture) {}

  void OnMouseDoubleClick(float, float, const IMouseMod&) override {}
  void Draw(IGraphics& g) override;

private:
  ISVG mPicture;
};

} // namespace iplug::igraphics
