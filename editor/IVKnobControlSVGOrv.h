#pragma once
// The editor's rotary control: a picture as the knob body, a value arc over the sweep from the
// start to the end angle that grows from the anchor angle, a dot pointing at the value, the
// caption above and the value text below.

#include "DragValueControl.h"
#include "EditorVocabulary.h"
#include "ISVG.h"

namespace ferrolith::editor {

class IVKnobControlSVGOrv : public DragValueControl {
public:
  static constexpr float kTrackToHandleDistance = 4.f;
  static constexpr float kPointerRadius = 3.f;
  static constexpr float kPointerDistance = 0.42f;

  IVKnobControlSVGOrv(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style, const ISVG& knob,
                      bool valueIsEditable = true, bool valueInWidget = false, float startAngle = -135.f,
                      float endAngle = 135.f, float anchorAngle = -135.f, double gearing = 4.0, float trackSize = 4.f);

  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;

  float GetKnobRadius() const;

protected:
  float DragSpan() const override { return GetTargetRECT().H(); }

private:
  ISVG mKnob;
  float mStartAngle, mEndAngle, mAnchorAngle, mTrackSize;
};

} // namespace ferrolith::editor
