/*
 * Tests the picture-based controls (switch, click button, plain picture and radio buttons) through
 * the headless renderer. Clicks are checked against the host's edit log and the plug-in's change
 * list. Rendered pixels are compared with the red, green and blue test squares over a black panel.
 * Switches and radio buttons edit their parameter as one begin, perform, end per change. The click
 * button passes its number to OnParameterChange without any host edit, and the picture control
 * reacts to nothing. Further tests cover drawing scales, a message box during a press, group
 * hiding and disabling, and tooltips.
 */
#include <gtest/gtest.h>

#include "ControlsHarness.h"
#include "IBClickButtonControlOrv.h"
#include "IBRadioButtonsControlN.h"
#include "IBSwitchControlOrv.h"
#include "ISVGControlOrv.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace controlstest {

namespace {
// Opaque colours with alpha first, matching the squares the fixture writes.
constexpr IColor kRed{255, 255, 0, 0}, kGreen{255, 0, 255, 0}, kBlue{255, 0, 0, 255};
constexpr int kActionResetMeasurement = 164;
// A 40 by 40 button, so (40, 40) is its centre and x 70 lies outside it.
const IRECT kButton{20, 20, 60, 60};

// Compares colour channels only, ignoring alpha, within the tolerance.
void ExpectNear(const IColor& a, const IColor& b, int tolerance = 3) {
  EXPECT_NEAR(a.R, b.R, tolerance);
  EXPECT_NEAR(a.G, b.G, tolerance);
  EXPECT_NEAR(a.B, b.B, tolerance);
}
} // namespace

struct PictureControls : ControlsFixture {
  // The black panel goes on first so anything the switch leaves unpainted reads black. Red is the
  // off picture and green the on picture.
  IBSwitchControlOrv* AttachSwitch(int param, bool draw = true) {
    g->AttachBackgroundPanel(COLOR_BLACK);
    return Attach(new IBSwitchControlOrv(kButton, pictures->Get("red"), pictures->Get("green"), param, draw, true));
  }
};

TEST_F(PictureControls, SwitchFlipsItsParameterOnceAGesturePerClick) {
  AttachSwitch(kEnableMultiBand);
  // The cases run in order on one switch, each starting from the previous result: 0 to 1, back to
  // 0, then a double click that ends at 0 again.
  const struct {
    const char* gesture;
    double after;
    const char* hostHeard;
  } cases[] = {
      {"click", 1.0, "BPE"},
      {"click", 0.0, "BPE"},
      {"double", 0.0, "BPEBPE"}, // the second click of a double click flips it back
      {"outside", 0.0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    host.edits.clear();
    const std::string gesture = c.gesture;
    if (gesture == "click") view->Click(40, 40);
    if (gesture == "double") view->DoubleClick(40, 40);
    if (gesture == "outside") view->Click(70, 40);
    EXPECT_EQ(Plain(kEnableMultiBand), c.after);
    EXPECT_EQ(host.Kinds(), c.hostHeard);
  }
}

TEST_F(PictureControls, SwitchShowsItsParameterAndDrawsOnlyWithItsDrawFlag) {
  auto* shown = AttachSwitch(kEnableMultiBand);
  // The draw flag is false, so this switch handles clicks but paints nothing.
  auto* silent = Attach(new IBSwitchControlOrv(IRECT(100, 20, 140, 60), pictures->Get("red"), pictures->Get("green"),
                                               kMBLP_mode, false, true));
  view->RenderAll();
  ExpectNear(At(40, 40), kRed);
  ExpectNear(At(120, 40), COLOR_BLACK);
  SetPlain(kEnableMultiBand, 1.0);
  view->RenderAll();
  ExpectNear(At(40, 40), kGreen);

  view->Click(120, 40);
  EXPECT_EQ(Plain(kMBLP_mode), 1.0); // reacts though it draws nothing
  view->RenderAll();
  ExpectNear(At(120, 40), COLOR_BLACK);

  // Once disabled, the switch draws dimmed and its clicks reach neither the parameter nor the
  // host.
  shown->SetDisabled(true);
  view->RenderAll();
  ExpectNear(At(40, 40), IColor{255, 0, 64, 0}, 4); // the reduced blend
  host.edits.clear();
  view->Click(40, 40);
  EXPECT_TRUE(host.edits.empty());
  (void)silent;
}

TEST_F(PictureControls, ClickButtonSendsItsActionOnPressOnceAndShowsOnWhileHeld) {
  g->AttachBackgroundPanel(COLOR_BLACK);
  // The last argument is the action number. It reaches OnParameterChange on the press itself,
  // before any release.
  Attach(new IBClickButtonControlOrv(kButton, pictures->Get("red"), pictures->Get("green"), kActionResetMeasurement));
  view->MouseDown(40, 40);
  EXPECT_EQ(plug.changes, std::vector<int>{kActionResetMeasurement});
  view->RenderAll();
  ExpectNear(At(40, 40), kGreen);
  // Moving within the button and releasing adds no second action and turns the picture back to
  // off.
  view->MouseDrag(45, 50);
  view->MouseUp(45, 50);
  view->RenderAll();
  ExpectNear(At(40, 40), kRed);
  EXPECT_EQ(plug.changes.size(), 1u);

  view->DoubleClick(40, 40); // two presses, two actions
  EXPECT_EQ(plug.changes.size(), 3u);
  // The wheel sends no action.
  view->Wheel(40, 40, 1.f);
  EXPECT_EQ(plug.changes.size(), 3u);
  EXPECT_TRUE(host.edits.empty()); // an action is no parameter edit
}

TEST_F(PictureControls, HoverHighlightIsAFaintRoundedRectangleBehindThePicture) {
  g->AttachBackgroundPanel(COLOR_BLACK);
  // A picture smaller than the control leaves the highlight visible beside it.
  Attach(new IBClickButtonControlOrv(IRECT(20, 20, 100, 40), pictures->Get("red"), pictures->Get("green"), -1));
  // (90, 30) lies inside the 80-wide control but beside the picture, so only the highlight can
  // colour it.
  view->RenderAll();
  ExpectNear(At(90, 30), COLOR_BLACK);
  view->MouseMove(30, 30);
  view->RenderAll();
  // Hovering lights that spot to grey 16, the faint highlight over black.
  ExpectNear(At(90, 30), IColor{255, 16, 16, 16});
}

TEST_F(PictureControls, PictureControlIgnoresTheMouseAndDrawsFullyEvenWhenDisabled) {
  g->AttachBackgroundPanel(COLOR_BLACK);
  auto* logo = Attach(new ISVGControlOrv(IRECT(20, 20, 120, 60), pictures->Get("blue")));
  // Disabled, yet the check below expects full blue, not a dimmed one.
  logo->SetDisabled(true);
  view->RenderAll();
  ExpectNear(At(40, 40), kBlue); // scaled uniformly into the top-left corner: 40 x 40
  ExpectNear(At(80, 40), COLOR_BLACK);
  logo->SetDisabled(false);
  // Clicks, a double click, a drag and the wheel must all leave the plug-in's change list empty.
  view->Click(40, 40);
  view->DoubleClick(40, 40);
  view->MouseDown(40, 40);
  view->MouseDrag(40, 80);
  view->MouseUp(40, 80);
  view->Wheel(40, 40, 3.f);
  EXPECT_TRUE(plug.changes.empty());
}

TEST_F(PictureControls, RadioButtonsSelectTheEntryOfTheButtonHit) {
  g->AttachBackgroundPanel(COLOR_BLACK);
  const ISVG off = pictures->Get("red"), on = pictures->Get("green");
  // Two 20 by 20 buttons, with a third rectangle left empty. The final rectangle is the whole
  // control's area, 100 by 50, which includes the gap between the buttons.
  Attach(new IBRadioButtonsControlN<3>(kBigView_mode, {IRECT(20, 20, 40, 40), IRECT(50, 20, 70, 40), IRECT()},
                                       {off, off, off}, {on, on, on}, IRECT(0, 0, 100, 50)));
  const struct {
    float x, y;
    double after;
    const char* hostHeard;
  } cases[] = {
      {55, 30, 1.0, "BPE"},  {25, 25, 0.0, "BPE"},
      {25, 25, 0.0, ""},     // already selected: nothing changes, the host hears nothing
      {45, 30, 0.0, ""},     // between the buttons, inside the control
      {0.5f, 0.5f, 0.0, ""}, // the all-zero third button is never hit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    host.edits.clear();
    view->Click(c.x, c.y);
    EXPECT_EQ(Plain(kBigView_mode), c.after);
    EXPECT_EQ(host.Kinds(), c.hostHeard);
  }
  // A double click on the second button keeps entry 1 selected, because choosing an entry does not
  // toggle it.
  view->DoubleClick(55, 30);
  EXPECT_EQ(Plain(kBigView_mode), 1.0);
  view->RenderAll();
  ExpectNear(At(30, 30), kRed);
  ExpectNear(At(60, 30), kGreen);
  SetPlain(kBigView_mode, 2.0); // no button shows entry 2
  view->RenderAll();
  ExpectNear(At(30, 30), kRed);
  ExpectNear(At(60, 30), kRed);
}

} // namespace controlstest

namespace controlstest {

// At every drawing scale a picture fills exactly its control's rectangle.
TEST_F(PictureControls, PicturesSitOnTheirRectanglesAtEveryScale) {
  // Open rebuilds the editor at each scale, so each round attaches a fresh switch. The button's
  // edges scale too; at 2.75, left 20 becomes pixel 55 and right 60 becomes 165.
  for (float scale : {1.f, 1.25f, 1.5f, 2.f, 2.75f, 3.f}) {
    SCOPED_TRACE(scale);
    Open(scale);
    AttachSwitch(kEnableMultiBand);
    view->RenderAll();
    const int l = static_cast<int>(kButton.L * scale), t = static_cast<int>(kButton.T * scale);
    const int r = static_cast<int>(kButton.R * scale), b = static_cast<int>(kButton.B * scale);
    // r and b are exclusive, so r-1 and b-1 are the last red pixels, and the first pixel past each
    // edge must be black.
    ExpectNear(view->Pixel(l, t), kRed, 4);
    ExpectNear(view->Pixel(r - 1, b - 1), kRed, 4);
    ExpectNear(view->Pixel(l - 1, t + 5), COLOR_BLACK, 4);
    ExpectNear(view->Pixel(r, b - 5), COLOR_BLACK, 4);
    ExpectNear(view->Pixel(l + 5, b), COLOR_BLACK, 4);
  }
}

// A click button whose action opens a message box is released first: it shows off again.
TEST_F(PictureControls, AMessageBoxOpenedByAPressReleasesTheButton) {
  g->AttachBackgroundPanel(COLOR_BLACK);
  auto* button = Attach(new IBClickButtonControlOrv(kButton, pictures->Get("red"), pictures->Get("green"), 151));
  view->MouseDown(40, 40);
  // Opening a message box during the press must take the mouse capture and set the button back to
  // off. The release that follows leaves the dialog open.
  g->ShowMessageBox("About", "Ferrolith");
  EXPECT_EQ(g->GetMouseCapture(), nullptr);
  EXPECT_EQ(button->GetValue(), 0.0);
  view->MouseUp(40, 40);
  EXPECT_TRUE(g->IsDialogOpen());
}

} // namespace controlstest

namespace controlstest {

// The layout's group switching and tooltips act on the picture controls as on any control.
TEST_F(PictureControls, GroupsHideAndDisableAndTooltipsShow) {
  g->AttachBackgroundPanel(COLOR_BLACK);
  auto* sw = static_cast<IBSwitchControlOrv*>(
      g->AttachControl(new IBSwitchControlOrv(kButton, pictures->Get("red"), pictures->Get("green"), kMBLP_mode), -1,
                       "MultiBand"));
  sw->SetTooltip("Multiband linear phase mode");
  g->EnableTooltips(true);
  view->MouseMove(40, 40);
  // Two timer calls at increasing times let the hover wait elapse so the tooltip appears.
  g->OnTimer(0.0);
  g->OnTimer(1000.0);
  EXPECT_EQ(g->GetShownTooltip(), "Multiband linear phase mode");

  // A hidden control ignores the click, and so does a disabled one below. Only the final click,
  // with the control enabled, reaches the parameter.
  g->ForEachControlInGroup("MultiBand", [](IControl& c) { c.Hide(true); });
  view->Click(40, 40);
  EXPECT_TRUE(sw->IsHidden());
  EXPECT_EQ(Plain(kMBLP_mode), 0.0);
  g->ForEachControlInGroup("MultiBand", [](IControl& c) {
    c.Hide(false);
    c.SetDisabled(true);
  });
  view->Click(40, 40);
  EXPECT_EQ(Plain(kMBLP_mode), 0.0);
  g->ForEachControlInGroup("MultiBand", [](IControl& c) { c.SetDisabled(false); });
  view->Click(40, 40);
  EXPECT_EQ(Plain(kMBLP_mode), 1.0);
  EXPECT_EQ(host.Kinds(), "BPE");
}

} // namespace controlstest
