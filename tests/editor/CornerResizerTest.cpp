// The corner resizer: placement, drawing, scale drags within the limits and the actions it
// sends to the plug-in.

#include "EditorFixture.h"
#include "ISBCornerResizerControlOrv.h"

using namespace ferrolith_test;

namespace {

using CornerResizer = EditorFixture;

// The amber of resize_on.svg's strokes, against the grey of resize_off.svg.
bool LooksLit(const IColor& c) { return c.R > 150 && c.G > 110 && c.B < 120; }

TEST_F(CornerResizer, SitsFlushInTheCornerAndSendsTheRescaleActionOnceOnOpening) {
  Open();
  ISBCornerResizerControlOrv* r = static_cast<ISBCornerResizerControlOrv*>(g->GetCornerResizer());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetRECT(), IRECT(944, 704, 960, 720));
  EXPECT_EQ(r->GetTargetRECT(), IRECT(944, 704, 960, 720));
  EXPECT_EQ(CountActions(kActionGUIScaleFromWindow), 1);
  EXPECT_EQ(dlg.changes.back().source, 3);
  EXPECT_EQ(dlg.changes.back().sampleOffset, -1);
  EXPECT_TRUE(r->offPicture.IsValid());
  EXPECT_TRUE(r->onPicture.IsValid());
}

TEST_F(CornerResizer, DraggingRescalesWithinTheLimitsAndReportsEveryStep) {
  Open();
  const size_t before = static_cast<size_t>(CountActions(kActionGUIScaleFromWindow));
  view->MouseMove(955, 715);
  view->MouseDown(955, 715);
  view->MouseDrag(1440, 1080); // pointer at 1440 x 1080 pixels: 150 %
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  view->MouseDrag(5000, 5000);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 3.f);
  view->MouseDrag(10, 10);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.f);
  view->MouseUp(10, 10);
  EXPECT_EQ(static_cast<size_t>(CountActions(kActionGUIScaleFromWindow)), before + 3);
  EXPECT_FALSE(g->GetResizingInProcess());
  // Controls keep their rectangles; the window follows the scale.
  EXPECT_EQ(g->GetControl(15)->GetRECT(), IRECT(0, 40, 960, 720));
  EXPECT_EQ(view->PixelWidth(), 960);
  EXPECT_EQ(view->ResizeCount(), 3);
}

TEST_F(CornerResizer, NeitherADragNorAScaleRequestTakesTheWindowPastTheDesktopsRoom) {
  Open();
  g->SetWindowRoom({1920, 1200}); // a 1920 x 1200 screen
  view->MouseDown(955, 715);
  view->MouseDrag(1200, 900);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.25f); // within the room: as before
  // A fast drag far past the screen's bottom edge stops at the largest scale that fits.
  view->MouseDrag(1500, 1433);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.66f);
  EXPECT_LE(g->WindowHeight(), 1200);
  view->MouseDrag(5000, 5000);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.66f);
  view->MouseUp(5000, 5000);
  // The plug-in hears the scale the editor took.
  EXPECT_EQ(dlg.changes.back().paramIdx, kActionGUIScaleFromWindow);
  // A scale asked for from a menu or the parameter.
  g->Resize(kEditorWidth, kEditorHeight, 3.f);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.66f);
  g->Resize(kEditorWidth, kEditorHeight, 1.5f);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  // A room that shrinks takes the editor with it; one that grows leaves it as it is.
  g->SetWindowRoom({1280, 1024});
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.33f);
  g->SetWindowRoom({3840, 2160});
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.33f);
  // An editor opened at a scale the room has no place for shrinks to it before it shows.
  Open(3.f);
  g->SetWindowRoom({1920, 1200});
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.66f);
}

TEST_F(CornerResizer, DoubleClickSendsTheToggleAndChoosesScaleMode) {
  Open();
  g->SetResizerMode(EUIResizerMode::Size);
  view->DoubleClick(950, 710);
  EXPECT_EQ(CountActions(kActionGUIScaleToggle), 1);
  EXPECT_EQ(g->GetResizerMode(), EUIResizerMode::Scale);
  EXPECT_EQ(dlg.CountChanges(-1), 0); // the Size actions are never chosen
}

TEST_F(CornerResizer, LightsUpUnderThePointerAndWhileResizing) {
  Open(2.f);
  view->RenderAll();
  // A point on the picture's long stroke, one point right of and below the control.
  const float px = 944 + 1 + 8.5f, py = 704 + 1 + 8.5f;
  EXPECT_FALSE(LooksLit(At(px, py)));
  view->MouseMove(950, 710);
  view->RenderDirty();
  EXPECT_TRUE(LooksLit(At(px, py)));
  view->WritePNG(FERROLITH_TEST_OUTPUT "/resizer-lit@2x.png");
  view->MouseDown(950, 710);
  view->MouseMove(500, 300); // pointer away, drag still under way
  view->RenderAll();
  EXPECT_TRUE(LooksLit(At(px, py)));
  view->MouseUp(500, 300);
  view->RenderAll();
  EXPECT_FALSE(LooksLit(At(px, py)));
}

TEST_F(CornerResizer, FollowsAnEditorResize) {
  Open();
  g->Resize(800, 600, 1.f);
  EXPECT_EQ(g->GetCornerResizer()->GetRECT(), IRECT(784, 584, 800, 600));
}

TEST_F(CornerResizer, ANegativeModeRuleStillResizesButSendsNothing) {
  TestDelegate d{150};
  IGraphics graphics(d, 960, 720, 60, 1.f);
  graphics.SetResourcePath(FERROLITH_TEST_RESOURCES);
  HeadlessRenderer v(graphics);
  graphics.SetScaleLimits(1.f, 3.f);
  ISBCornerResizerControlOrv::Actions actions{-1, -1, kActionGUIScaleFromWindow, kActionGUIScaleToggle};
  graphics.AttachCornerResizer(new ISBCornerResizerControlOrv(graphics.GetBounds(), 16.f, ISVG(), ISVG(), actions, -1),
                               EUIResizerMode::Scale, false);
  v.MouseDown(955, 715);
  v.MouseDrag(1920, 1440);
  v.MouseUp(1920, 1440);
  v.DoubleClick(1900, 1420);
  EXPECT_FLOAT_EQ(graphics.GetDrawScale(), 2.f);
  EXPECT_TRUE(d.changes.empty());
}

TEST_F(CornerResizer, ModeRulesChooseScaleOrSize) {
  struct Case {
    int rule;
    bool invert;
    bool control;
    EUIResizerMode expected;
  } cases[] = {
      {0, false, true, EUIResizerMode::Scale}, {0, false, false, EUIResizerMode::Size},
      {0, true, true, EUIResizerMode::Size},   {1, false, false, EUIResizerMode::Size},
      {1, true, false, EUIResizerMode::Scale}, {2, false, true, EUIResizerMode::Scale},
      {2, true, false, EUIResizerMode::Size},  {3, false, false, EUIResizerMode::Scale},
  };
  for (const Case& c : cases) {
    TestDelegate d{4};
    IGraphics graphics(d, 960, 720, 60, 1.f);
    ISBCornerResizerControlOrv::Actions actions{11, 12, 21, 22};
    graphics.AttachCornerResizer(new ISBCornerResizerControlOrv(graphics.GetBounds(), 16.f, ISVG(), ISVG(), actions,
                                                                c.rule, 1.f, 1.f, c.invert),
                                 EUIResizerMode::Scale, false);
    IMouseMod mod{true};
    mod.C = c.control;
    graphics.OnMouseDblClick(950, 710, mod);
    EXPECT_EQ(graphics.GetResizerMode(), c.expected) << c.rule << c.invert << c.control;
    EXPECT_EQ(d.changes.back().paramIdx, c.expected == EUIResizerMode::Size ? 12 : 22);
  }
}

} // namespace
