/*
 * Tests the menu button on two enumerated parameters: the peak display speed with wheel stepping
 * enabled, and the oversampling mode without it. A press opens the shared popup menu control
 * listing the parameter's display texts, with the current entry checked. Clicking an item is one
 * begin, perform, end. The tests also check wheel steps and that a double click or a disabled
 * button changes nothing.
 */
#include <gtest/gtest.h>

#include "ControlsHarness.h"
#include "EditorLook.h"
#include "IPopupMenuControl.h"
#include "IVMenuButtonControlOrv.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace controlstest {

struct MenuButton : ControlsFixture {
  IVMenuButtonControlOrv* speed = nullptr;
  IVMenuButtonControlOrv* os = nullptr;

  void SetUp() override {
    ControlsFixture::SetUp();
    const IVStyle style = MakeEditorLook().vstyle1;
    // The last argument enables wheel stepping; it is true for the speed button and false for the
    // OS button.
    speed = Attach(new IVMenuButtonControlOrv(IRECT(20, 20, 110, 60), kPeakDisplaySpeed_mode, "SPEED", style, true));
    os = Attach(new IVMenuButtonControlOrv(IRECT(200, 20, 290, 60), kOSMode, "OS", style, false));
  }
  // Picks the item of the open menu.
  void Choose(int item) {
    // The first open panel is the top-level menu, and the middle of the item's rectangle is where
    // the click lands.
    const auto& panels = g->GetPopupMenuControl()->GetPanels();
    ASSERT_FALSE(panels.empty());
    const IRECT r = g->GetPopupMenuControl()->GetItemRect(panels[0], item);
    view->Click(r.MW(), r.MH());
  }
};

TEST_F(MenuButton, ClickOpensTheEntriesAndAChoiceIsOneEdit) {
  const iplug::IParam& p = *plug.GetParam(kPeakDisplaySpeed_mode);
  SetPlain(kPeakDisplaySpeed_mode, 1.0);
  // (60, 45) lies inside the speed button's rectangle, 20 to 110 by 20 to 60.
  view->MouseDown(60, 45);
  ASSERT_TRUE(g->IsPopupMenuOpen());
  EXPECT_EQ(g->GetMouseCapture(), nullptr); // the menu took the mouse from the button
  view->MouseUp(60, 45);
  // The menu stays open after the release, so choosing needs a separate click.
  ASSERT_TRUE(g->IsPopupMenuOpen());
  IPopupMenu* menu = g->GetPopupMenuControl()->GetPanels()[0].menu;
  ASSERT_EQ(menu->NItems(), p.NDisplayTexts());
  // Item 1 is checked because SetPlain put the parameter on entry 1.
  EXPECT_TRUE(menu->GetItem(1)->GetChecked());
  EXPECT_EQ(menu->GetItem(3)->GetText(), p.GetDisplayTextAtIdx(3));
  Choose(3);
  EXPECT_EQ(Plain(kPeakDisplaySpeed_mode), 3.0);
  EXPECT_EQ(host.Kinds(), "BPE");
  EXPECT_EQ(speed->GetValueStr(), p.GetDisplayTextAtIdx(3));
}

TEST_F(MenuButton, WheelStepsEntriesWhereEnabled) {
  const double last = plug.GetParam(kPeakDisplaySpeed_mode)->GetMax();
  // A positive wheel selects the previous entry and a negative one the next, clamped at the first
  // and last. Half a notch moves nothing. The host hears an edit only when the entry changes.
  const struct {
    int param;
    double from;
    float delta;
    double to;
  } cases[] = {
      {kPeakDisplaySpeed_mode, 2.0, 1.f, 1.0},  // positive: the previous entry
      {kPeakDisplaySpeed_mode, 2.0, -1.f, 3.0}, // negative: the next
      {kPeakDisplaySpeed_mode, 0.0, 1.f, 0.0},  // stops at the first
      {kPeakDisplaySpeed_mode, last, -1.f, last},
      {kPeakDisplaySpeed_mode, 2.0, 0.5f, 2.0}, // less than one whole step
      {kOSMode, 2.0, 1.f, 2.0},                 // no wheel on this one
  };
  for (const auto& c : cases) {
    // from·10 + delta labels each case; for example, 2.0 with -1 traces as 19.
    SCOPED_TRACE(c.from * 10 + c.delta);
    SetPlain(c.param, c.from);
    host.edits.clear();
    // Each x lies inside the button for its parameter.
    const float x = c.param == kOSMode ? 240.f : 60.f;
    view->Wheel(x, 45, c.delta);
    EXPECT_EQ(Plain(c.param), c.to);
    EXPECT_EQ(host.Kinds(), c.to != c.from ? "BPE" : "");
  }
}

TEST_F(MenuButton, DoubleClickDoesNotResetAndADisabledButtonStaysShut) {
  SetPlain(kPeakDisplaySpeed_mode, 4.0);
  view->DoubleClick(60, 45);
  EXPECT_EQ(Plain(kPeakDisplaySpeed_mode), 4.0);
  // Any menu opened by the double click is dismissed, so the next check sees only the disabled
  // button's click.
  if (g->IsPopupMenuOpen()) g->GetPopupMenuControl()->Dismiss();
  speed->SetDisabled(true);
  view->Click(60, 45);
  EXPECT_FALSE(g->IsPopupMenuOpen());
  EXPECT_TRUE(host.edits.empty());
}

} // namespace controlstest
