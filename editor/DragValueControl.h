#pragma once
// The mouse handling that the knob and the slider share. A vertical drag over `gearing` times the
// control's drag span covers the whole range (ten times finer with Control or Shift); the wheel
// moves 1 % of the range per unit (0.1 % with Control or Shift), an enumeration one entry per
// event; a double click returns to the default; a click on the value text opens the value
// entry. Every drag, wheel step, reset and typed value reaches the host as one gesture.

#include "EditGesture.h"
#include "EditorVocabulary.h"
#include "IControl.h"
#include "IVectorBase.h"

namespace ferrolith::editor {

class DragValueControl : public IControl, public IVectorBase {
public:
  static constexpr double kFineFactor = 10.0;
  static constexpr double kWheelStep = 0.01;
  static constexpr double kFineWheelStep = 0.001;

  DragValueControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style, bool valueIsEditable,
                   bool valueInWidget, double gearing);

  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  // Keeps the value text up to date with the value.
  void SetDirty(bool triggerAction = true, int valIdx = -1) override;

  bool ValueMouseOver() const { return mValueMouseOver; }

protected:
  // Points of vertical travel that one gearing unit covers.
  virtual float DragSpan() const = 0;
  virtual bool HitsValue(float x, float y) const {
    return mValueEditable && mStyle.showValue && mValueBounds.Contains(x, y);
  }

  bool mValueEditable;
  double mGearing;
  bool mValueMouseOver = false;

private:
  void SendOneEdit(double normalized);

  EditGesture mGesture;
  double mDragValue = 0.0;
};

} // namespace ferrolith::editor
