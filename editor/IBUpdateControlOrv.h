#pragma once
// The update icon: lit while the plug-in knows of a newer version (value above 0, written by
// the plug-in's idle tick); a click asks the plug-in to check now.

#include "EditorVocabulary.h"
#include "IControl.h"
#include "ISVG.h"

namespace ferrolith::editor {

class IBUpdateControlOrv : public IControl {
public:
  static constexpr const char* kTooltipIdle = "Click to check for updates";
  static constexpr const char* kTooltipAvailable = "Update available";

  IBUpdateControlOrv(const IRECT& bounds, const ISVG& offPicture, const ISVG& onPicture, int action, bool highlight);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float, float, const IMouseMod&) override {}
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;

  bool UpdateAvailable() const { return GetValue() > 0.0; }

private:
  ISVG mOff, mOn;
  int mAction;
  bool mHighlight;
  bool mHover = false, mPressed = false;
};

} // namespace ferrolith::editor
