#pragma once
// A filled rectangle or rounded rectangle, optionally framed: the background of a region of the
// editor. It never takes mouse input.

#include "EditorVocabulary.h"
#include "IControl.h"

namespace ferrolith::editor {

class IVPanelControlOrv : public IControl {
public:
  IVPanelControlOrv(const IRECT& bounds, const IColor& fillColor, bool drawFrame, const IColor& frameColor,
                    float cornerRadius, float frameThickness);

  void Draw(IGraphics& g) override;
  bool IsOpaque() const override;

  // Any pattern may replace the solid fill (one panel of the frame uses a gradient).
  IFillPattern fill;
  bool drawFrame;
  float cornerRadius;
  float frameThickness;
  IColor frameColor;
};

} // namespace ferrolith::editor
