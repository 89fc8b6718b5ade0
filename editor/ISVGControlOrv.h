#pragma once
// A fixed picture (the logos): drawn at full opacity, deaf to the mouse.

#include "EditorVocabulary.h"
#include "IControl.h"
#include "ISVG.h"

namespace ferrolith::editor {

class ISVGControlOrv : public IControl {
public:
  ISVGControlOrv(const IRECT& bounds, const ISVG& picture) : IControl(bounds), mPicture(picture) {}

  void OnMouseDoubleClick(float, float, const IMouseMod&) override {}
  void Draw(IGraphics& g) override;

private:
  ISVG mPicture;
};

} // namespace ferrolith::editor
