#pragma once
// The vector-drawn side of a control: its style, label and value texts, and the label, value
// and widget rectangles that LayoutRects divides the control's rectangle into.

#include <string>

#include "IGraphicsStructs.h"
#include "IVStyle.h"

namespace iplug::igraphics {

class IControl;
class IGraphics;

class IVectorBase {
public:
  IVectorBase(const IVStyle& style, bool labelInWidget = false, bool valueInWidget = false);
  virtual ~IVectorBase() = default;

  // Must be called once from the owning control's constructor.
  void AttachIControl(IControl* control, const char* label);

  virtual void OnStyleChanged() {}
  virtual void SetStyle(const IVStyle& style);
  virtual void DrawBackground(IGraphics& g, const IRECT& r);
  virtual void DrawWidget(IGraphics& /*g*/) {}
  virtual void DrawLabel(IGraphics& g);
  virtual void DrawValue(IGraphics& g, bool mouseOver);

  // Divides the control's rectangle into label, value and widget rectangles and returns the
  // part that answers the mouse. Measures text, so the control must be attached.
  IRECT LayoutRects(const IRECT& r, bool handle = false);
  // How far across a caption on the top or bottom edge may reach (editor points), when controls
  // lie beside it: a caption that would run into them is moved clear by kLabelClearance, and one
  // too wide for that is drawn smaller. Before LayoutRects runs.
  static constexpr float kLabelClearance = 2.f;
  void SetLabelRoom(float left, float right) {
    mLabelRoomLeft = left;
    mLabelRoomRight = right;
  }

  const IVStyle& GetStyle() const { return mStyle; }
  void SetLabelStr(const char* str) { mLabelStr = str ? str : ""; }
  void SetValueStr(const char* str) { mValueStr = str ? str : ""; }
  const std::string& GetLabelStr() const { return mLabelStr; }
  const std::string& GetValueStr() const { return mValueStr; }
  const IRECT& GetLabelRect() const { return mLabelBounds; }
  const IRECT& GetValueRect() const { return mValueBounds; }
  const IRECT& GetWidgetRect() const { return mWidgetBounds; }

protected:
  IControl* mControl = nullptr;
  IVStyle mStyle;
  bool mLabelInWidget, mValueInWidget;
  std::string mLabelStr, mValueStr;
  IRECT mLabelBounds, mValueBounds, mWidgetBounds;
  float mLabelRoomLeft = 0.f, mLabelRoomRight = 0.f; // no limits while equal
  float mLabelShrink = 1.f;                          // the caption's size against its style's
};

} // namespace iplug::igraphics
