// Attaching, finding and routing events to controls.

#include <gtest/gtest.h>

#include "HeadlessRenderer.h"
#include "IBasicControls.h"
#include "TestControls.h"
#include "TestDelegate.h"

using namespace iplug::igraphics;
using ferrolith_test::RecordingControl;
using ferrolith_test::TestDelegate;

namespace {

// The members are built in this order because the graphics is constructed from the delegate and
// the renderer from the graphics; they are destroyed in reverse, so the graphics frees its
// controls before the delegate goes.
struct Fixture : ::testing::Test {
  TestDelegate dlg;
  IGraphics g{dlg, 200, 100, 60, 1.f};
  HeadlessRenderer view{g};
};

using ControlTree = Fixture;

TEST_F(ControlTree, DuplicateTagIsRefusedAndTheControlFreed) {
  // Outlives the graphics, which frees the attached control at the end.
  static int destroyed;
  // Reset here because a static keeps its count from any earlier run of this test, and the
  // fixture's teardown later adds one more when it frees the first control.
  destroyed = 0;
  IControl* first = g.AttachControl(new RecordingControl(IRECT(0, 0, 10, 10), COLOR_WHITE, -1, &destroyed), 7, "a");
  IControl* second = g.AttachControl(new RecordingControl(IRECT(0, 0, 10, 10), COLOR_WHITE, -1, &destroyed), 7, "b");
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  // The refused second control has already been deleted by AttachControl, so exactly one
  // destruction is counted while the first is still attached.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(g.NControls(), 1);
  EXPECT_EQ(g.FindControlByTag(7), first);
  EXPECT_EQ(g.FindControlByTag(8), nullptr);
  // Untagged controls never clash.
  EXPECT_NE(g.AttachControl(new RecordingControl(IRECT()), -1, ""), nullptr);
  EXPECT_NE(g.AttachControl(new RecordingControl(IRECT()), -1, ""), nullptr);
  EXPECT_EQ(g.NControls(), 3);
}

TEST_F(ControlTree, GroupsMatchExactly) {
  g.AttachControl(new RecordingControl(IRECT()), -1, "Clip0Monoclip");
  // Differs from the group name only in case, so it must not be visited.
  g.AttachControl(new RecordingControl(IRECT()), -1, "clip0monoclip");
  g.AttachControl(new RecordingControl(IRECT()), -1, "Clip0Monoclip");
  int n = 0;
  g.ForEachControlInGroup("Clip0Monoclip", [&](IControl& c) {
    ++n;
    c.Hide(true);
  });
  // The two exact matches are controls 0 and 2; control 1, whose group differs only in case, stays
  // visible.
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(g.GetControl(0)->IsHidden());
  EXPECT_FALSE(g.GetControl(1)->IsHidden());
  n = 0;
  g.ForEachControlInGroup("Nobody", [&](IControl&) { ++n; });
  EXPECT_EQ(n, 0);
}

TEST_F(ControlTree, TheLastAttachedLiesOnTopAndIgnoringControlsPassClicksThrough) {
  auto* bottom = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 100, 100))));
  auto* top = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(50, 0, 150, 100))));
  // A label over both ignores the mouse.
  g.AttachControl(new ITextControl(IRECT(0, 0, 200, 100), "x", IText()));
  // The point 75,50 lies over both rectangles; the control attached later is the one that gets the
  // click, and the label above both is passed over.
  view.Click(75, 50);
  EXPECT_EQ(top->events, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(bottom->events.empty());
  view.Click(25, 50);
  EXPECT_EQ(bottom->events.size(), 2u);
  // Hidden and disabled controls do not answer.
  top->Hide(true);
  view.Click(75, 50);
  // Each click adds a down and an up, so the count grows by two per click while the top control is
  // hidden and then disabled.
  EXPECT_EQ(bottom->events.size(), 4u);
  top->Hide(false);
  top->SetDisabled(true);
  view.Click(75, 50);
  EXPECT_EQ(bottom->events.size(), 6u);
  EXPECT_EQ(top->events.size(), 2u);
}

TEST_F(ControlTree, ADragStaysWithTheControlItStartedOn) {
  auto* a = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50))));
  auto* b = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(100, 0, 150, 50))));
  view.MouseDown(10, 10);
  // Once the press lands on a, the drags keep going to it, even at 120,20 over b and at 180,90
  // over no control.
  view.MouseDrag(120, 20);
  view.MouseDrag(180, 90);
  view.MouseUp(180, 90);
  EXPECT_EQ(a->events, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  // lastX comes from the final up at 180, outside a's rectangle.
  EXPECT_FLOAT_EQ(a->lastX, 180.f);
  EXPECT_TRUE(b->events.empty());
  // The capture taken at the press is released by the up.
  EXPECT_EQ(g.GetMouseCapture(), nullptr);
}

TEST_F(ControlTree, HoverIsReportedOnEveryMoveAndEndsWithMouseOut) {
  g.EnableMouseOver(true);
  auto* a = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50))));
  auto* b = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(100, 0, 150, 50))));
  view.MouseMove(10, 10);
  view.MouseMove(11, 12);
  view.MouseMove(20, 30);
  // Each of the three moves inside a counts as one over, not only the first.
  EXPECT_EQ(a->overs, 3);
  EXPECT_TRUE(a->GetMouseIsOver());
  view.MouseMove(110, 10);
  // Moving onto b ends a's hover with one out and starts b's with one over.
  EXPECT_EQ(a->outs, 1);
  EXPECT_FALSE(a->GetMouseIsOver());
  EXPECT_EQ(b->overs, 1);
  g.OnMouseOut();
  EXPECT_EQ(b->outs, 1);
}

TEST_F(ControlTree, HoverIsSilentUntilSwitchedOn) {
  // EnableMouseOver is never called here, so moves report nothing.
  auto* a = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50))));
  view.MouseMove(10, 10);
  EXPECT_EQ(a->overs, 0);
}

TEST_F(ControlTree, DoubleClickReturnsTheValueToItsDefaultAndInformsThePlugin) {
  dlg.params[1]->Set(5.0);
  auto* c = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50), COLOR_WHITE, 1)));
  // The control holds the normalised value: 5.0 on parameter 1 shows as 0.75, and its default 0.0
  // shows as 0.5 after the double click.
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.75);
  view.DoubleClick(10, 10);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(dlg.params[1]->Value(), 0.0);
  ASSERT_FALSE(dlg.changes.empty());
  EXPECT_EQ(dlg.changes.back().paramIdx, 1);
  EXPECT_EQ(dlg.changes.back().source, 3);
  EXPECT_EQ(dlg.changes.back().sampleOffset, -1);
}

TEST_F(ControlTree, WheelGoesToTheControlUnderThePointer) {
  auto* c = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50))));
  view.Wheel(10, 10, 2.f);
  // Nothing lies at 100,10, so this turn reaches no control and the total stays at 2.
  view.Wheel(100, 10, 5.f);
  EXPECT_FLOAT_EQ(c->wheel, 2.f);
}

TEST_F(ControlTree, ValuesAndMessagesFromThePluginReachBoundAndTaggedControls) {
  auto* bound =
      static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 10, 10), COLOR_WHITE, 2), 4));
  auto* other =
      static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 10, 10), COLOR_WHITE, 3)));
  // Rendering first clears the dirty flags, so the checks below see only what the send marked.
  view.RenderAll();
  dlg.SendParameterValueToControls(2, 5.0, false);
  EXPECT_DOUBLE_EQ(bound->GetValue(), 0.75);
  EXPECT_TRUE(bound->IsDirty());
  EXPECT_FALSE(other->IsDirty());
  EXPECT_TRUE(dlg.changes.empty()); // values from the plug-in are not sent back
  const char data[3] = {};
  dlg.SendControlMessage(4, 0, 3, data);
  // No control carries tag 9, so only the message to tag 4 arrives.
  dlg.SendControlMessage(9, 0, 3, data);
  EXPECT_EQ(bound->messages, std::vector<int>{3});
}

TEST_F(ControlTree, TheDelegateForgetsTheEditorWhenItCloses) {
  TestDelegate d;
  auto graphics = std::make_unique<IGraphics>(d, 100, 100, 60, 1.f);
  // Building an editor hands the delegate its feeds, and destroying it takes them back.
  EXPECT_TRUE(static_cast<bool>(d.GetParameterValueFeed()));
  graphics.reset();
  EXPECT_FALSE(static_cast<bool>(d.GetParameterValueFeed()));
  EXPECT_FALSE(static_cast<bool>(d.GetControlMessageFeed()));
  d.SendParameterValueToControls(0, 1.0, true); // harmless without an editor
}

TEST_F(ControlTree, AnOlderEditorClosingLeavesTheNewerConnected) {
  TestDelegate d;
  auto older = std::make_unique<IGraphics>(d, 100, 100, 60, 1.f);
  IGraphics newer(d, 100, 100, 60, 1.f);
  auto* c = static_cast<RecordingControl*>(newer.AttachControl(new RecordingControl(IRECT(), COLOR_WHITE, 0)));
  // The older editor is destroyed after the newer one has connected, so its teardown must leave
  // the newer one's feed in place; the value then lands unchanged as 0.25.
  older.reset();
  d.SendParameterValueToControls(0, 0.25, true);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.25);
}

} // namespace
