// The GUI scale and tooltips from the editor's side: the corner resizer's double click and
// drag, the minimum-scale command, and the switches the idle tick carries out.

#include <gtest/gtest.h>

#include <cmath>

#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IGraphics.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using ferrolith_test::EditorSession;

// GuiScale reads the parameter and DrawScale what the graphics draws at; the two can differ until
// an idle tick.
struct Scale : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession editor{plug};

  double GuiScale() const { return plug.GetParam(kGUIScale)->Value(); }
  float DrawScale() const { return editor.Graphics().GetDrawScale(); }
  // A point just inside the bottom-right corner of the 960 by 720 layout, where the resizer sits.
  void DoubleClickResizer() { editor.View().DoubleClick(952, 712); }
  // Sends a command through the plug-in's change handler as coming from the UI.
  void SendAction(int action) { plug.OnParameterChange(action, iplug::kUI, -1); }
};

TEST_F(Scale, DoubleClickOnTheResizerTogglesBetween100And125AtTheNextIdleTick) {
  editor.Open();
  DoubleClickResizer();
  // The parameter moves at the double click; the graphics moves only on the idle tick.
  EXPECT_DOUBLE_EQ(GuiScale(), 1.25);
  EXPECT_FLOAT_EQ(DrawScale(), 1.f); // not before the idle tick
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 1.25f);
  // 960 × 1.25 = 1200 and 720 × 1.25 = 900 pixels.
  EXPECT_EQ(editor.View().PixelWidth(), 1200);
  EXPECT_EQ(editor.View().PixelHeight(), 900);
  EXPECT_EQ(editor.Graphics().Width(), 960); // the layout keeps its points

  DoubleClickResizer();
  EXPECT_DOUBLE_EQ(GuiScale(), 1.0);
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 1.f);
  EXPECT_EQ(editor.View().PixelWidth(), 960);
}

TEST_F(Scale, TheToggleGoesTo100FromAnyOtherScale) {
  // Starting at 2.25, which is neither 1 nor 1.25, checks the toggle's fallback to 1.
  plug.SetParameterAndNotify(kGUIScale, false, 2.25);
  editor.Open();
  ASSERT_FLOAT_EQ(DrawScale(), 2.25f);
  DoubleClickResizer();
  editor.Idle();
  EXPECT_DOUBLE_EQ(GuiScale(), 1.0);
  EXPECT_FLOAT_EQ(DrawScale(), 1.f);
}

TEST_F(Scale, TheMinimumCommandSetsTheSmallestScale) {
  plug.SetParameterAndNotify(kGUIScale, false, 3.0);
  editor.Open();
  ASSERT_FLOAT_EQ(DrawScale(), 3.f);
  SendAction(kActionGUIScaleMin);
  EXPECT_DOUBLE_EQ(GuiScale(), 1.0);
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 1.f);
  EXPECT_EQ(editor.View().PixelWidth(), 960);
}

TEST_F(Scale, AResizeDragMakesTheGuiScaleFollowTheDrawingScale) {
  editor.Open();
  editor.View().MouseMove(955, 715);
  editor.View().MouseDown(955, 715);
  // 1680 = 960 × 1.75 and 1260 = 720 × 1.75; the parameter follows the drag at once, before
  // release.
  editor.View().MouseDrag(1680, 1260); // 175 %
  EXPECT_FLOAT_EQ(DrawScale(), 1.75f);
  EXPECT_DOUBLE_EQ(GuiScale(), 1.75);
  editor.View().MouseDrag(5000, 5000); // held at the maximum
  EXPECT_FLOAT_EQ(DrawScale(), 3.f);
  EXPECT_DOUBLE_EQ(GuiScale(), 3.0);
  editor.View().MouseUp(5000, 5000);
  // After release the sound's settings hold 3 as well, and the tick gives 2880 = 960 × 3 pixels.
  EXPECT_DOUBLE_EQ(plug.Settings().guiScale, 3.0);
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 3.f);
  EXPECT_EQ(editor.View().PixelWidth(), 2880);
}

TEST_F(Scale, ADragBetweenStepsLeavesTheEditorAtTheParametersStep) {
  editor.Open();
  editor.View().MouseMove(955, 715);
  editor.View().MouseDown(955, 715);
  // 1445 / 960 ≈ 1.505 lies between steps. The parameter lands on a whole percent, and the drawing
  // scale takes that value at the next tick.
  editor.View().MouseDrag(1445, 1084); // about 150.5 %
  editor.View().MouseUp(1445, 1084);
  const double scale = GuiScale();
  EXPECT_NEAR(scale * 100.0, std::round(scale * 100.0), 1e-9);
  editor.Idle();
  EXPECT_NEAR(DrawScale(), scale, 1e-6);
}

TEST_F(Scale, TheTooltipsParameterSwitchesTheEditorsTooltipsAtTheNextIdleTick) {
  editor.Open();
  const bool initially = editor.Graphics().TooltipsEnabled();
  // Starts from whatever the parameter held at opening, then flips it twice.
  EXPECT_EQ(initially, plug.GetParam(kTooltips_mode)->Value() > 0.0);
  plug.SetParameterAndNotify(kTooltips_mode, false, initially ? 0.0 : 1.0);
  // The editor keeps the old state until the idle tick.
  EXPECT_EQ(editor.Graphics().TooltipsEnabled(), initially);
  editor.Idle();
  EXPECT_EQ(editor.Graphics().TooltipsEnabled(), !initially);
  plug.SetParameterAndNotify(kTooltips_mode, false, initially ? 1.0 : 0.0);
  editor.Idle();
  EXPECT_EQ(editor.Graphics().TooltipsEnabled(), initially);
}

TEST_F(Scale, TooltipsOffAtOpeningStayOff) {
  plug.SetParameterAndNotify(kTooltips_mode, false, 0.0);
  editor.Open();
  EXPECT_FALSE(editor.Graphics().TooltipsEnabled());
  editor.Idle();
  EXPECT_FALSE(editor.Graphics().TooltipsEnabled());
}

TEST_F(Scale, RequestsMadeWhileClosedAreTakenAfterOpening) {
  SendAction(kActionGUIScaleToggle);
  // With no editor, the toggle from 1 still puts 1.25 on the parameter at once.
  EXPECT_DOUBLE_EQ(GuiScale(), 1.25);
  plug.SetParameterAndNotify(kTooltips_mode, false, 0.0);
  editor.Idle(); // no editor: nothing to serve yet
  editor.Open();
  // The pending scale is in place at opening, before any tick.
  EXPECT_FLOAT_EQ(DrawScale(), 1.25f);
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 1.25f);
  EXPECT_FALSE(editor.Graphics().TooltipsEnabled());
}

TEST_F(Scale, ClosingAndReopeningKeepsTheToggledScale) {
  editor.Open();
  DoubleClickResizer();
  editor.Idle();
  editor.Close();
  editor.Open();
  // Close remembered 1.25, so the next double click goes back to 1.
  EXPECT_FLOAT_EQ(DrawScale(), 1.25f);
  EXPECT_EQ(editor.View().PixelWidth(), 1200);
  EXPECT_DOUBLE_EQ(GuiScale(), 1.25);
  DoubleClickResizer();
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 1.f);
}

TEST_F(Scale, AScaleChangeWaitsWhileTheMenuIsOpen) {
  editor.Open();
  editor.View().Click(20, 20); // the plug-in menu
  ASSERT_TRUE(editor.Graphics().IsPopupMenuOpen());
  plug.SetParameterAndNotify(kGUIScale, false, 1.5);
  // A tick while the menu is open leaves the scale at 1; after Escape the next tick applies 1.5.
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 1.f);
  editor.View().Key({iplug::igraphics::EKey::Escape});
  ASSERT_FALSE(editor.Graphics().IsPopupMenuOpen());
  editor.Idle();
  EXPECT_FLOAT_EQ(DrawScale(), 1.5f);
}

} // namespace
