// Drawing through Cairo: shapes, fills, blend, clipping, text, pictures, scale and partial
// redraws, checked on pixels of the headless image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "HeadlessRenderer.h"
#include "IBasicControls.h"
#include "TestControls.h"
#include "TestDelegate.h"

using namespace iplug::igraphics;
using ferrolith_test::RecordingControl;
using ferrolith_test::TestDelegate;

namespace {

// Draws whatever the test hands it.
class LambdaControl : public IControl {
public:
  LambdaControl(const IRECT& r, std::function<void(IGraphics&, IControl&)> draw)
      : IControl(r), mDraw(std::move(draw)) {}
  void Draw(IGraphics& g) override { mDraw(g, *this); }

private:
  std::function<void(IGraphics&, IControl&)> mDraw;
};

void ExpectColor(const IColor& actual, const IColor& expected, int tolerance = 2) {
  EXPECT_NEAR(actual.A, expected.A, tolerance);
  EXPECT_NEAR(actual.R, expected.R, tolerance);
  EXPECT_NEAR(actual.G, expected.G, tolerance);
  EXPECT_NEAR(actual.B, expected.B, tolerance);
}

struct Drawing : ::testing::TestWithParam<float> {
  TestDelegate dlg;
  IGraphics g{dlg, 200, 100, 60, GetParam()};
  HeadlessRenderer view{g};
  IColor At(float x, float y) const {
    return view.Pixel(static_cast<int>(x * GetParam()), static_cast<int>(y * GetParam()));
  }
  void SetUp() override { g.SetResourcePath(FERROLITH_TEST_RESOURCES); }
};

TEST_P(Drawing, ShapesLandWhereTheirPointsSayAtEveryScale) {
  g.AttachBackgroundPanel(IColor(255, 0, 0, 0));
  g.AttachControl(new LambdaControl(g.GetBounds(), [](IGraphics& gr, IControl&) {
    gr.FillRect(IColor(255, 255, 0, 0), IRECT(10, 10, 30, 30));
    gr.FillRoundRect(IColor(255, 0, 255, 0), IRECT(40, 10, 80, 50), 10.f);
    gr.FillCircle(IColor(255, 0, 0, 255), 120, 30, 15);
    gr.DrawRect(IColor(255, 255, 255, 255), IRECT(150, 10, 190, 50), 1.f, 2.f);
    gr.DrawLine(IColor(255, 255, 255, 0), 10, 80, 190, 80, 1.f, 2.f);
    gr.DrawArc(IColor(255, 0, 255, 255), 120, 30, 20, 0.f, 90.f, 1.f, 2.f);
  }));
  view.RenderAll();
  EXPECT_EQ(view.PixelWidth(), static_cast<int>(std::lround(200 * GetParam())));
  ExpectColor(At(20, 20), IColor(255, 255, 0, 0));
  ExpectColor(At(35, 20), IColor(255, 0, 0, 0));
  ExpectColor(At(60, 30), IColor(255, 0, 255, 0));
  ExpectColor(At(40.5f, 10.5f), IColor(255, 0, 0, 0)); // rounded corner left open
  ExpectColor(At(120, 30), IColor(255, 0, 0, 255));
  ExpectColor(At(150.5f, 30), IColor(255, 255, 255, 255));
  ExpectColor(At(170, 30), IColor(255, 0, 0, 0));
  ExpectColor(At(100, 80), IColor(255, 255, 255, 0));
  // The arc starts at the top and runs clockwise to the right.
  ExpectColor(At(130.f, 12.68f), IColor(255, 0, 255, 255), 60);
  ExpectColor(At(137.32f, 20.f), IColor(255, 0, 255, 255), 60);
  ExpectColor(At(100, 30), IColor(255, 0, 0, 0));
  if (GetParam() == 2.f) {
    EXPECT_TRUE(view.WritePNG(FERROLITH_TEST_OUTPUT "/shapes@2x.png"));
  }
}

TEST_P(Drawing, GradientsRunBetweenTheirPointsAndPadBeyond) {
  g.AttachControl(new LambdaControl(g.GetBounds(), [](IGraphics& gr, IControl&) {
    gr.PathRect(IRECT(0, 0, 200, 100));
    gr.PathFill(IFillPattern::CreateLinearGradient(0, 0, 0, 50,
                                                   {{IColor(255, 200, 0, 0), 0.f}, {IColor(255, 0, 0, 200), 1.f}}));
  }));
  view.RenderAll();
  ExpectColor(At(100, 0), IColor(255, 200, 0, 0), 6);
  ExpectColor(At(100, 25), IColor(255, 100, 0, 100), 6);
  ExpectColor(At(100, 90), IColor(255, 0, 0, 200), 2);
}

TEST_P(Drawing, DisabledControlsDrawAtAQuarterAndClipsHold) {
  g.AttachBackgroundPanel(IColor(255, 0, 0, 0));
  IControl* c = g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50), IColor(255, 200, 200, 200)));
  c->SetDisabled(true);
  g.AttachControl(new LambdaControl(IRECT(100, 0, 200, 100), [](IGraphics& gr, IControl&) {
    gr.PathClipRegion(IRECT(100, 0, 150, 100));
    gr.FillRect(IColor(255, 255, 255, 255), IRECT(100, 0, 200, 100));
  }));
  view.RenderAll();
  ExpectColor(At(25, 25), IColor(255, 50, 50, 50));
  ExpectColor(At(125, 50), IColor(255, 255, 255, 255));
  ExpectColor(At(175, 50), IColor(255, 0, 0, 0));
}

TEST_P(Drawing, TextIsMeasuredAndAlignedWithTheLoadedFont) {
  ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  EXPECT_FALSE(g.LoadFont("Missing", "no-such-font.ttf"));
  IText t;
  t.size = 20.f;
  IRECT zero;
  const float w = g.MeasureText(t, "Ferrolith", zero);
  EXPECT_GT(w, 50.f);
  EXPECT_LT(w, 110.f);
  EXPECT_NEAR(zero.W(), w, 1e-3);
  EXPECT_GT(zero.H(), 18.f);
  IText right = t;
  right.align = EAlign::Far;
  right.valign = EVAlign::Bottom;
  IRECT box(0, 0, 200, 100);
  g.MeasureText(right, "Ferrolith", box);
  EXPECT_FLOAT_EQ(box.R, 200.f);
  EXPECT_FLOAT_EQ(box.B, 100.f);
  // Metrics do not depend on the drawing scale.
  TestDelegate d2;
  IGraphics other(d2, 200, 100, 60, 3.f);
  other.SetResourcePath(FERROLITH_TEST_RESOURCES);
  other.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  IRECT z2;
  EXPECT_FLOAT_EQ(other.MeasureText(t, "Ferrolith", z2), w);

  g.AttachBackgroundPanel(COLOR_BLACK);
  t.fgColor = COLOR_WHITE;
  t.align = EAlign::Near;
  g.AttachControl(new LambdaControl(g.GetBounds(), [t](IGraphics& gr, IControl&) {
    gr.DrawText(t, "Ferrolith", IRECT(0, 0, 200, 50));
  }));
  view.RenderAll();
  int lit = 0, litRight = 0;
  for (int y = 0; y < view.PixelHeight(); ++y)
    for (int x = 0; x < view.PixelWidth(); ++x) {
      if (view.Pixel(x, y).R > 128) {
        ++lit;
        if (x > static_cast<int>((w + 2) * GetParam())) ++litRight;
      }
    }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(litRight, 0);
}

// Text wider than the control drawing it is made smaller, then shortened, and kept off the
// control's edges: every glyph shows whole, none is cut by the edge. Text that fits is left as
// it is.
TEST_P(Drawing, TextWiderThanItsControlIsFittedNeverCut) {
  ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  struct Case {
    const char* text;
    float width;        // of the control, which draws the text centred in a box twice as wide
    bool keepsFullSize; // it fits: drawn as in a wide control
  };
  const Case cases[] = {
      {"Fits", 60.f, true},
      {"+10.52 dB", 60.f, false},                             // a little too wide: made smaller
      {"FEEDBACK", 50.f, false},                              // a caption wider than its knob
      {"A preset name far longer than its box", 60.f, false}, // shortened with an ellipsis
  };
  g.AttachBackgroundPanel(COLOR_BLACK);
  for (const Case& c : cases) {
    IText t;
    t.size = 14.f;
    t.fgColor = COLOR_WHITE;
    const IRECT r(70.f, 20.f, 70.f + c.width, 60.f);
    auto draw = [t, c](IGraphics& gr, IControl& self) {
      const IRECT& own = self.GetRECT();
      gr.DrawText(t, c.text, IRECT(own.MW() - own.W(), own.T, own.MW() + own.W(), own.B));
    };
    IControl* narrow = g.AttachControl(new LambdaControl(r, draw));
    view.RenderAll();
    const float s = GetParam();
    int lit = 0, outside = 0, onEdge = 0, left = 1 << 20, right = -1;
    for (int y = 0; y < view.PixelHeight(); ++y)
      for (int x = 0; x < view.PixelWidth(); ++x) {
        if (view.Pixel(x, y).R < 32) continue;
        const float px = (static_cast<float>(x) + 0.5f) / s;
        ++lit;
        outside += px < r.L || px > r.R ? 1 : 0;
        onEdge += px < r.L + 0.5f || px > r.R - 0.5f ? 1 : 0;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    EXPECT_GT(lit, 20) << c.text;
    EXPECT_EQ(outside, 0) << c.text;
    EXPECT_EQ(onEdge, 0) << c.text << ": glyphs reach the control's edge";
    const float drawnWidth = static_cast<float>(right - left + 1) / s;
    IRECT measured;
    if (c.keepsFullSize) EXPECT_NEAR(drawnWidth, g.MeasureText(t, c.text, measured), 3.f) << c.text;
    else EXPECT_GT(drawnWidth, 0.6f * c.width) << c.text << ": a fitted text still fills most of its room";
    narrow->Hide(true);
  }
}

// A text centred on a point near the edge of the area a control clips itself to (a readout
// beside the pointer) moves inside it whole.
TEST_P(Drawing, TextCrossingTheControlsOwnClipMovesInside) {
  ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  g.AttachBackgroundPanel(COLOR_BLACK);
  IText t;
  t.size = 14.f;
  t.fgColor = COLOR_WHITE;
  g.AttachControl(new LambdaControl(IRECT(70, 20, 170, 60), [t](IGraphics& gr, IControl&) {
    gr.PathClipRegion(IRECT(70, 20, 130, 60));
    gr.DrawText(t, "20000", IRECT(118, 20, 142, 60));
  }));
  view.RenderAll();
  const float s = GetParam();
  int left = 1 << 20, right = -1;
  for (int y = 0; y < view.PixelHeight(); ++y)
    for (int x = 0; x < view.PixelWidth(); ++x)
      if (view.Pixel(x, y).R >= 32) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0);
  EXPECT_LT((static_cast<float>(right) + 0.5f) / s, 129.5f);
  IRECT measured;
  EXPECT_NEAR(static_cast<float>(right - left + 1) / s, g.MeasureText(t, "20000", measured), 3.f) << "drawn whole";
}

TEST_P(Drawing, PicturesLoadWithTheirSizeAndFillTheirRectangle) {
  const ISVG svg = g.LoadSVG("resize_on.svg", "px", 72.f);
  ASSERT_TRUE(svg.IsValid());
  EXPECT_FLOAT_EQ(svg.width, 16.f);
  EXPECT_FLOAT_EQ(svg.height, 16.f);
  EXPECT_FALSE(g.LoadSVG("nothing-here.svg").IsValid());
  // Loaded once, shared afterwards.
  EXPECT_EQ(g.LoadSVG("resize_on.svg").doc, svg.doc);
  g.AttachBackgroundPanel(COLOR_BLACK);
  g.AttachControl(new LambdaControl(IRECT(0, 0, 100, 100),
                                    [svg](IGraphics& gr, IControl&) { gr.DrawSVG(svg, IRECT(0, 0, 100, 100)); }));
  view.RenderAll();
  // The picture's diagonal stroke crosses the centre in its own amber.
  ExpectColor(At(53, 53), IColor(255, 230, 179, 56), 40);
  ExpectColor(At(10, 10), COLOR_BLACK);
}

TEST_P(Drawing, LayersStartFromABaseAndShowPixelsWrittenDirectly) {
  g.AttachBackgroundPanel(IColor(255, 0, 0, 0));
  ILayer base, top;
  bool emptyOutside = false;
  const IRECT area(10.5f, 10.f, 110.f, 60.f);
  g.AttachControl(new LambdaControl(g.GetBounds(), [&](IGraphics& gr, IControl&) {
    emptyOutside = gr.LayerPixels().Empty();
    gr.StartLayer(base, area);
    gr.FillRect(IColor(255, 255, 0, 0), IRECT(10.5f, 10.f, 50.f, 60.f));
    gr.EndLayer();
    gr.StartLayer(top, area, &base);
    const ILayerPixels pixels = gr.LayerPixels();
    // Editor points 60..70 x 20..30 in opaque green, through the pixels' own mapping.
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) {
        const float px = (static_cast<float>(x) + 0.5f - pixels.offsetX) / pixels.scaleX;
        const float py = (static_cast<float>(y) + 0.5f - pixels.offsetY) / pixels.scaleY;
        if (px > 60.f && px < 70.f && py > 20.f && py < 30.f) pixels.data[y * pixels.stride + x] = 0xff00ff00u;
      }
    gr.EndLayer();
    gr.DrawLayer(top);
  }));
  view.RenderAll();
  EXPECT_TRUE(emptyOutside);
  ExpectColor(At(30, 30), IColor(255, 255, 0, 0)); // from the base
  ExpectColor(At(65, 25), IColor(255, 0, 255, 0)); // written directly
  ExpectColor(At(58, 25), IColor(255, 0, 0, 0));
  ExpectColor(At(72, 25), IColor(255, 0, 0, 0));
  ExpectColor(At(65, 32), IColor(255, 0, 0, 0));
}

TEST_P(Drawing, OnlyWhatChangedIsRedrawn) {
  auto* a = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(0, 0, 50, 50))));
  auto* b = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(100, 0, 150, 50))));
  view.RenderAll();
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 1);
  EXPECT_FALSE(view.RenderDirty());
  b->SetDirty(false);
  EXPECT_TRUE(view.RenderDirty());
  EXPECT_EQ(view.LastDrawnRegion(), IRECT(100, 0, 150, 50));
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 2);
  // A control that hides still has its area repainted.
  b->Hide(true);
  EXPECT_TRUE(view.RenderDirty());
  EXPECT_EQ(b->draws, 2);
}

// Marked parts redraw only themselves, clipped to the control; a whole mark, a hidden control or
// more parts than the control keeps take over.
TEST_P(Drawing, PartsOfAControlRedrawOnlyThemselves) {
  auto* c = g.AttachControl(new RecordingControl(IRECT(0, 0, 100, 100)));
  view.RenderAll();
  c->SetDirtyPart(IRECT(0, 10, 100, 20));
  c->SetDirtyPart(IRECT(-50, 90, 100, 150));
  c->SetDirtyPart(IRECT(150, 0, 160, 10)); // outside: nothing
  EXPECT_FALSE(c->IsDirty());
  EXPECT_TRUE(view.RenderDirty());
  EXPECT_EQ(view.LastDrawnRects(), (std::vector<IRECT>{IRECT(0, 10, 100, 20), IRECT(0, 90, 100, 100)}));

  c->SetDirtyPart(IRECT(0, 10, 100, 20));
  c->SetDirty(false);
  EXPECT_TRUE(view.RenderDirty());
  EXPECT_EQ(view.LastDrawnRects(), std::vector<IRECT>{IRECT(0, 0, 100, 100)});

  for (int i = 0; i <= IControl::kMaxDirtyParts; ++i)
    c->SetDirtyPart(IRECT(0, static_cast<float>(i * 10), 10, static_cast<float>(i * 10 + 5)));
  EXPECT_TRUE(c->IsDirty());
  EXPECT_TRUE(view.RenderDirty());
  EXPECT_EQ(view.LastDrawnRects(), std::vector<IRECT>{IRECT(0, 0, 100, 100)});

  view.RenderAll();
  c->Hide(true);
  view.RenderDirty();
  c->SetDirtyPart(IRECT(0, 10, 100, 20));
  EXPECT_FALSE(view.RenderDirty());
}

TEST_P(Drawing, WhatLiesWhollyBeneathAnOpaquePanelIsNotDrawn) {
  auto* beneath = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(10, 10, 40, 40))));
  auto* reaching = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(80, 10, 120, 40))));
  auto* underGlass = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(130, 10, 160, 40))));
  g.AttachControl(new IPanelControl(IRECT(0, 0, 100, 100), IColor(255, 0, 0, 200)));
  g.AttachControl(new IPanelControl(IRECT(125, 0, 200, 100), IColor(128, 0, 0, 200)));
  view.RenderAll();
  EXPECT_EQ(beneath->draws, 0);
  EXPECT_EQ(reaching->draws, 1) << "it reaches beyond the panel";
  EXPECT_EQ(underGlass->draws, 1) << "the panel over it lets it show";
  ExpectColor(At(25, 25), IColor(255, 0, 0, 200));
  ExpectColor(At(110, 25), IColor(255, 255, 255, 255));
  // Redrawn alone, the part beyond the panel is still drawn; the hidden part is not.
  reaching->SetDirty(false);
  EXPECT_TRUE(view.RenderDirty());
  EXPECT_EQ(reaching->draws, 2);
  ExpectColor(At(90, 25), IColor(255, 0, 0, 200));
}

// A control above that claims part of its rectangle as opaque: the control beneath is not
// painted there, only around it, and on pixels the part covers only partly.
TEST_P(Drawing, WhatLiesBeneathAnOpaquePartIsPaintedOnlyAroundIt) {
  struct PartlyOpaque : IControl {
    IRECT part;
    bool paint = true;
    PartlyOpaque(const IRECT& r, const IRECT& opaque) : IControl(r), part(opaque) {}
    IRECT OpaqueRect() const override { return part; }
    void Draw(IGraphics& gr) override {
      if (paint) gr.FillRect(IColor(255, 0, 0, 255), part);
    }
  };
  IColor beneathColor(255, 255, 0, 0);
  auto* beneath = g.AttachControl(new LambdaControl(IRECT(0, 0, 200, 100), [&](IGraphics& gr, IControl& c) {
    gr.FillRect(beneathColor, c.GetRECT());
  }));
  const IRECT part(40.3f, 20.3f, 120.6f, 70.6f); // edges off the pixels at every scale tried
  auto* above = static_cast<PartlyOpaque*>(g.AttachControl(new PartlyOpaque(IRECT(30, 10, 130, 80), part)));
  view.RenderAll();
  ExpectColor(At(80, 45), IColor(255, 0, 0, 255));
  // The control above now draws nothing where it says it is opaque, so whatever shows there is
  // what the frame before left, unless the control beneath was painted over it.
  above->paint = false;
  beneathColor = IColor(255, 0, 255, 0);
  beneath->SetDirty(false);
  above->SetDirty(false);
  ASSERT_TRUE(view.RenderDirty());
  const float s = GetParam();
  const struct {
    float x, y;
    bool painted;
    const char* where;
  } spots[] = {
      {80.f, 45.f, false, "inside the part"},
      {std::ceil(part.L * s) / s + 0.5f / s, 45.f, false, "its first whole column"},
      {std::floor(part.L * s) / s + 0.5f / s, 45.f, true, "the column it covers partly"},
      {80.f, std::floor(part.B * s) / s + 0.5f / s, true, "the row it covers partly"},
      {35.f, 45.f, true, "beside it inside the control above"},
      {150.f, 90.f, true, "beyond the control above"},
  };
  for (const auto& spot : spots) {
    const IColor c = view.Pixel(static_cast<int>(spot.x * s), static_cast<int>(spot.y * s));
    EXPECT_EQ(c.G == 255 && c.B == 0, spot.painted) << spot.where;
  }
}

TEST_P(Drawing, AGradientRedrawnInPartsMatchesItsWhole) {
  g.AttachControl(new LambdaControl(g.GetBounds(), [](IGraphics& gr, IControl&) {
    gr.PathRect(IRECT(0, 0, 200, 100));
    gr.PathFill(IFillPattern::CreateLinearGradient(0, 0, 200, 100,
                                                   {{IColor(255, 200, 0, 0), 0.f}, {IColor(255, 0, 0, 200), 1.f}}));
  }));
  auto* left = g.AttachControl(new LambdaControl(IRECT(10, 10, 30, 30), [](IGraphics&, IControl&) {}));
  auto* right = g.AttachControl(new LambdaControl(IRECT(150, 60, 190, 90), [](IGraphics&, IControl&) {}));
  view.RenderAll();
  const IColor a = At(20, 20), b = At(170, 75);
  // Different parts redrawn, each more than once, so the gradient's raster is made and reused.
  for (int round = 0; round < 3; ++round) {
    left->SetDirty(false);
    view.RenderDirty();
    right->SetDirty(false);
    view.RenderDirty();
    left->SetDirty(false);
    right->SetDirty(false);
    view.RenderDirty();
  }
  ExpectColor(At(20, 20), a, 1);
  ExpectColor(At(170, 75), b, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, Drawing, ::testing::Values(1.f, 1.75f, 2.f, 3.f));

} // namespace
