// Panels: fill and frame, square or rounded, disabled, and transparent to the mouse.

#include "EditorFixture.h"
#include "IVPanelControlOrv.h"
#include "TestControls.h"

using namespace ferrolith_test;

namespace {

// Graphics of 100 by 100 units at draw scale 2, so the pixel buffer is 200 by 200 and At doubles
// logical coordinates before reading a pixel.
struct Panel : ::testing::Test {
  TestDelegate dlg;
  IGraphics g{dlg, 100, 100, 60, 2.f};
  HeadlessRenderer view{g};
  IColor At(float x, float y) const { return view.Pixel(static_cast<int>(x * 2.f), static_cast<int>(y * 2.f)); }
};

// The first panel has corner radius 0 and the second radius 4; both have a 1-unit white frame.
TEST_F(Panel, FillsAndFramesSquareOrRoundedCorners) {
  g.AttachBackgroundPanel(COLOR_BLACK);
  g.AttachControl(new IVPanelControlOrv(IRECT(0, 0, 50, 50), IColor(255, 0, 0, 200), true, COLOR_WHITE, 0.f, 1.f));
  g.AttachControl(new IVPanelControlOrv(IRECT(50, 50, 100, 100), IColor(255, 0, 200, 0), true, COLOR_WHITE, 4.f, 1.f));
  view.RenderAll();
  view.WritePNG(FERROLITH_TEST_OUTPUT "/panels@2x.png");
  ExpectColor(At(25, 25), IColor(255, 0, 0, 200));
  ExpectColor(At(0.2f, 0.2f), COLOR_WHITE);   // square corner framed
  // On the rounded panel, the curve leaves the corner point uncovered, so the black background
  // shows through.
  ExpectColor(At(50.2f, 50.2f), COLOR_BLACK); // rounded corner left open
  ExpectColor(At(75, 50.2f), COLOR_WHITE);    // frame along the straight edge
  ExpectColor(At(75, 75), IColor(255, 0, 200, 0));
}

TEST_F(Panel, ADisabledPanelKeepsItsFillButFadesItsFrame) {
  g.AttachBackgroundPanel(COLOR_BLACK);
  IControl* p =
      g.AttachControl(new IVPanelControlOrv(IRECT(0, 0, 50, 50), IColor(255, 0, 0, 200), true, COLOR_WHITE, 0.f, 2.f));
  p->SetDisabled(true);
  view.RenderAll();
  ExpectColor(At(25, 25), IColor(255, 0, 0, 200));
  // The fill is unchanged, but the white frame is drawn at about a quarter strength over the blue
  // fill: red and green come to 255 / 4 ≈ 64, and blue to 255 / 4 + 200 * 3 / 4 ≈ 213, within 3.
  ExpectColor(At(0.5f, 25), IColor(255, 64, 64, 255 * 1 / 4 + 200 * 3 / 4), 3);
}

// The panel lies on top of the recording control and covers it fully; the clicks still reach the
// control beneath, and the panel takes no mouse capture.
TEST_F(Panel, ClicksReachTheControlBeneathOrNone) {
  auto* beneath = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50))));
  g.AttachControl(new IVPanelControlOrv(IRECT(0, 0, 100, 100), COLOR_BLACK, false, COLOR_WHITE, 0.f, 1.f));
  view.Click(10, 10);
  view.Click(80, 80);
  EXPECT_EQ(beneath->events.size(), 2u);
  EXPECT_EQ(g.GetMouseCapture(), nullptr);
}

} // namespace
