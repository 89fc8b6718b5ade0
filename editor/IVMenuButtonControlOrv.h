#pragma once
// A vector-drawn button that shows the current entry of an enumerated parameter under its
// caption; a click opens the entries as a popup menu, and where enabled the wheel steps through
// them (a positive turn to the previous entry).

#include "EditorVocabulary.h"
#include "IControl.h"
#include "IPopupMenu.h"
#include "IVectorBase.h"

namespace ferrolith::editor {

class IVMenuButtonControlOrv : public IControl, public IVectorBase {
public:
  IVMenuButtonControlOrv(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style, bool wheel);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // A double click neither resets the value nor opens the menu twice.
  void OnMouseDoubleClick(float, float, const IMouseMod&) override {}
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void OnResize() override;
  // Keeps the value text up to date with the value.
  void SetDirty(bool triggerAction = true, int valIdx = -1) override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  void DrawValue(IGraphics& g, bool mouseOver) override;

private:
  bool mWheel;
  IPopupMenu mMenu;
};

} // namespace ferrolith::editor
