// How a vector control divides its rectangle into label, value and widget.

#include <gtest/gtest.h>

#include "IVectorBase.h"
#include "TestControls.h"
#include "TestDelegate.h"

using namespace iplug::igraphics;
using ferrolith_test::TestDelegate;

namespace {

// OnResize passes the layout's result to SetTargetRECT, so the clickable area follows the label
// and value layout each time the control is sized.
class VControl : public IControl, public IVectorBase {
public:
  VControl(const IRECT& r, const char* label, const IVStyle& style, bool labelInWidget = false,
           bool valueInWidget = false)
      : IControl(r), IVectorBase(style, labelInWidget, valueInWidget) {
    // Ties the vector base to this control with its label; the layout below reads the label from
    // there.
    AttachIControl(this, label);
  }
  void OnResize() override { SetTargetRECT(LayoutRects(GetRECT())); }
  void Draw(IGraphics&) override {}
};

struct LayoutRects : ::testing::Test {
  TestDelegate dlg;
  IGraphics g{dlg, 400, 300, 60, 1.f};
  IVStyle style;
  IText text;
  float labelW = 0.f, labelH = 0.f, valueH = 0.f;

  void SetUp() override {
    g.SetResourcePath(FERROLITH_TEST_RESOURCES);
    // The font is loaded before any text is measured, so the widths and heights stored below match
    // what the controls measure.
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    text.size = 13.f;
    style.labelText = text;
    style.valueText = text;
    // Bottom alignment keeps the value at the foot of the control, below the widget.
    style.valueText.valign = EVAlign::Bottom;
    IRECT m;
    // The label's width and height come from "Ceiling", the label every test uses; valueH comes
    // from "-99.9", the text whose height an empty value reserves.
    labelW = g.MeasureText(text, "Ceiling", m);
    labelH = m.H();
    g.MeasureText(text, "-99.9", m);
    valueH = m.H();
  }
  VControl* Attach(const IRECT& r, const char* label, bool labelInWidget = false, bool valueInWidget = false) {
    return static_cast<VControl*>(g.AttachControl(new VControl(r, label, style, labelInWidget, valueInWidget)));
  }
};

TEST_F(LayoutRects, ATopLabelIsAsWideAsItsTextAndTheValueKeepsPlaceholderHeight) {
  VControl* c = Attach(IRECT(100, 100, 200, 200), "Ceiling");
  const IRECT& l = c->GetLabelRect();
  EXPECT_NEAR(l.W(), labelW, 1e-3);
  EXPECT_NEAR(l.T, 100.f, 1e-3);
  // Centred at 150, the middle of 100..200, and only as wide as the text.
  EXPECT_NEAR(l.MW(), 150.f, 1e-3);
  // The clickable area starts below the label, so the label itself does not take clicks.
  EXPECT_NEAR(c->GetTargetRECT().T, 100.f + labelH, 1e-3);
  // An empty value string reserves the height of "-99.9" at the bottom, across the whole width.
  EXPECT_NEAR(c->GetValueRect().H(), valueH, 1e-3);
  EXPECT_NEAR(c->GetValueRect().B, 200.f, 1e-3);
  EXPECT_NEAR(c->GetValueRect().W(), 100.f, 1e-3);
  EXPECT_NEAR(c->GetWidgetRect().B, 200.f - valueH, 1e-3);
  EXPECT_NEAR(c->GetWidgetRect().T, 100.f + labelH, 1e-3);
}

TEST_F(LayoutRects, AnEmptyLabelLeavesTheWholeRectangleClickable) {
  VControl* c = Attach(IRECT(0, 0, 100, 50), "");
  EXPECT_TRUE(c->GetLabelRect().Empty());
  EXPECT_EQ(c->GetTargetRECT(), IRECT(0, 0, 100, 50));
}

TEST_F(LayoutRects, ASideLabelNarrowsTheClickableAreaAndTheValueOverhangs) {
  style.labelPosition = ELabelPosition::Left;
  VControl* c = Attach(IRECT(0, 0, 200, 50), "Ceiling");
  // With a left label, the clickable area starts after the label's width.
  EXPECT_NEAR(c->GetTargetRECT().L, labelW, 1e-3);
  EXPECT_NEAR(c->GetLabelRect().L, 0.f, 1e-3);
  // Full control width, centred on the narrowed area: it reaches past the right edge.
  EXPECT_NEAR(c->GetValueRect().W(), 200.f, 1e-3);
  // The narrowed area runs from labelW to 200, so its middle is 100 + labelW/2; a 200-wide value
  // centred there ends at 200 + labelW/2.
  EXPECT_NEAR(c->GetValueRect().R, 200.f + labelW / 2.f, 1e-3);
  style.labelPosition = ELabelPosition::Right;
  VControl* r = Attach(IRECT(0, 100, 200, 150), "Ceiling");
  // A right label takes its width off the right edge instead.
  EXPECT_NEAR(r->GetTargetRECT().R, 200.f - labelW, 1e-3);
}

TEST_F(LayoutRects, InWidgetTextsTakeTheWidgetRectangle) {
  style.widgetFrac = 0.5f;
  VControl* c = Attach(IRECT(0, 0, 100, 100), "Ceiling", true, true);
  EXPECT_EQ(c->GetTargetRECT(), IRECT(0, 0, 100, 100));
  // A widgetFrac of 0.5 on a 100 by 100 rectangle gives a 50 by 50 widget centred on 50,50, which
  // is 25..75 in both directions.
  EXPECT_EQ(c->GetWidgetRect(), IRECT(25, 25, 75, 75));
  EXPECT_EQ(c->GetLabelRect(), c->GetWidgetRect());
  EXPECT_EQ(c->GetValueRect(), c->GetWidgetRect());
}

TEST_F(LayoutRects, TheHandleFlagInsetsByFrameAndShadow) {
  style.showLabel = false;
  style.frameThickness = 2.f;
  style.shadowOffset = 3.f;
  VControl* c = Attach(IRECT(0, 0, 100, 100), "");
  // Passing true for the handle flag leaves the clickable area at the full rectangle; only the
  // widget rectangle is inset.
  const IRECT clickable = c->LayoutRects(c->GetRECT(), true);
  EXPECT_EQ(clickable, IRECT(0, 0, 100, 100));
  // The inset is uneven: 4 on the left, right and bottom but only 1 at the top.
  EXPECT_EQ(c->GetWidgetRect(), IRECT(4, 1, 96, 96));
}

} // namespace
