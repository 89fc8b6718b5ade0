#pragma once
// An invisible control of zero size bound to one parameter, so that a parameter without a
// visible control still has a control the platform keeps in step with its value.

#include "EditorVocabulary.h"
#include "IControl.h"

namespace ferrolith::editor {

class IVParameterControlHiddenOrv : public IControl {
public:
  IVParameterControlHiddenOrv(const IRECT& bounds, int paramIdx) : IControl(bounds, paramIdx) {}
  void Draw(IGraphics& /*g*/) override {}
};

} // namespace ferrolith::editor
