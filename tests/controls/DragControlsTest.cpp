// The knob and the slider: drag, wheel, double click and typed values, as the host sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ControlsHarness.h"
#include "EditorLook.h"
#include "IVKnobControlSVGOrv.h"
#include "IVSliderSVGControlOrv.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace controlstest {

namespace {
// IMouseMod flags by position: the first is the left button, the third Shift, the fourth Control.
const IMouseMod kLeft{true}, kShift{true, false, true}, kControl{true, false, false, true};

// One parameterised case: the name that ends the test name, the parameter the control edits, and a
// factory attaching the control to the fixture's graphics.
struct Kind {
  const char* name;
  int param;
  std::function<DragValueControl*(ControlsFixture&)> make;
};

// Both entries are drag-value controls, so every test below runs once on the knob and once on the
// slider.
const Kind kKinds[] = {
    {"knob", kClip0InputVolume_dB,
     [](ControlsFixture& f) -> DragValueControl* {
       return f.Attach(new IVKnobControlSVGOrv(IRECT(20, 20, 100, 130), kClip0InputVolume_dB, "VOLUME",
                                               MakeEditorLook().vstyle0, f.pictures->Get("red"), true, false, -135.f,
                                               135.f, 0.f));
     }},
    {"slider", kClip0Ceiling_dBFS,
     [](ControlsFixture& f) -> DragValueControl* {
       return f.Attach(new IVSliderSVGControlOrv(IRECT(150, 20, 242, 290), kClip0Ceiling_dBFS, " ",
                                                 MakeEditorLook().vstyle7, f.pictures->Get("red")));
     }},
};
} // namespace

// cx and cy are the middle of the control's widget rectangle, where the drags and wheel events
// land.
struct DragControls : ControlsFixture, ::testing::WithParamInterface<Kind> {
  DragValueControl* control = nullptr;
  int param = -1;
  float cx = 0.f, cy = 0.f;

  void SetUp() override {
    ControlsFixture::SetUp();
    param = GetParam().param;
    control = GetParam().make(*this);
    cx = control->GetWidgetRect().MW();
    cy = control->GetWidgetRect().MH();
  }
  double Normalized() { return plug.GetParam(param)->GetNormalized(); }
  void Enter(const std::string& text) {
    // Forty backspaces clear the entry's starting text before typing, as long as that text is
    // shorter than forty characters.
    for (int i = 0; i < 40; ++i) view->Key(IKeyPress(EKey::Backspace));
    view->Type(text);
    view->Key(IKeyPress(EKey::Return));
  }
};

TEST_P(DragControls, DragCoversTheRangeOverFourSpansAndIsOneGesture) {
  // Four spans of drag cover the whole normalised range. A plain drag therefore moves 1/(4·span)
  // per point, and Shift or Control moves a tenth of that. For example, with a span of 100, ten
  // points move 0.025, or 0.0025 with a modifier.
  const double span = GetParam().param == kClip0Ceiling_dBFS
                          ? static_cast<IVSliderSVGControlOrv*>(control)->GetTrackRect().H()
                          : control->GetTargetRECT().H();
  const struct {
    const char* name;
    IMouseMod mod;
    double perPoint;
  } cases[] = {{"plain", kLeft, 1.0 / (4.0 * span)},
               {"Shift", kShift, 0.1 / (4.0 * span)},
               {"Control", kControl, 0.1 / (4.0 * span)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts from plain 0 so the ten points of drag stay clear of the range's end.
    SetPlain(param, 0.0);
    const double before = Normalized();
    host.edits.clear();
    // Drag steps of 4, 4 and 2 points, 10 in all, must give three performEdits between a single
    // begin and end.
    view->MouseDown(cx, cy, c.mod);
    view->MouseDrag(cx, cy - 4.f, c.mod);
    view->MouseDrag(cx, cy - 8.f, c.mod);
    view->MouseDrag(cx, cy - 10.f, c.mod);
    view->MouseUp(cx, cy - 10.f, c.mod);
    EXPECT_NEAR(Normalized() - before, 10.0 * c.perPoint, 2e-4);
    EXPECT_EQ(host.Kinds(), "BPPPE");
    for (const HostEdit& e : host.edits) EXPECT_EQ(e.paramIdx, param);
  }
}

TEST_P(DragControls, DragStopsAtTheEndsAndEndsItsGestureOutsideTheWindow) {
  host.edits.clear();
  view->MouseDown(cx, cy);
  // Thousands of points past the top, the value clamps at 1.0. The next step shows the overshoot
  // is not stored, because ten points back already leave the end.
  view->MouseDrag(cx, -4000.f);
  EXPECT_EQ(Normalized(), 1.0);
  view->MouseDrag(cx, -3990.f); // back off the end at once
  EXPECT_LT(Normalized(), 1.0);
  // A point far below the control drives the value to 0, and a release outside the window still
  // sends the endEdit.
  view->MouseDrag(5000.f, 9000.f);
  view->MouseUp(5000.f, 9000.f);
  EXPECT_EQ(Normalized(), 0.0);
  EXPECT_EQ(host.Kinds(), "BPPPE");

  host.edits.clear(); // a press without movement edits nothing
  view->Click(cx, cy);
  EXPECT_EQ(host.Kinds(), "");
}

TEST_P(DragControls, WheelStepsAndDoubleClickResetsEachAsOneEdit) {
  SetPlain(param, 0.0);
  const double start = Normalized();
  // Each wheel notch moves 0.01 of the range and a Shift or Control notch 0.001; a delta of -2
  // moves down 0.02. Every wheel event is its own begin, perform, end.
  const struct {
    IMouseMod mod;
    float delta;
    double moved;
  } cases[] = {{{}, 1.f, 0.01},
               {{}, -2.f, -0.02},
               {{false, false, true}, 1.f, 0.001},
               {{false, false, false, true}, 1.f, 0.001}};
  for (const auto& c : cases) {
    host.edits.clear();
    const double before = Normalized();
    view->Wheel(cx, cy, c.delta, c.mod);
    EXPECT_NEAR(Normalized() - before, c.moved, 1e-4);
    EXPECT_EQ(host.Kinds(), "BPE");
  }
  host.edits.clear();
  // A double click returns to the parameter's default as one complete edit.
  view->DoubleClick(cx, cy);
  EXPECT_DOUBLE_EQ(Plain(param), plug.GetParam(param)->GetDefault());
  EXPECT_EQ(host.Kinds(), "BPE");
  (void)start;
}

TEST_P(DragControls, TypedValuesAreReadInUnitsOrRefused) {
  const iplug::IParam& p = *plug.GetParam(param);
  // '-6 dB' is accepted only when the parameter's unit is dB, and 1000 and -1000 clamp to the
  // ends. An empty entry, nan, inf, text with or after the digits, and the overflowing 1e999 are
  // refused.
  const struct {
    const char* typed;
    bool accepted;
    double plain;
  } cases[] = {
      {"-6", true, -6.0},         {"-6 dB", p.GetLabel() == std::string("dB"), -6.0},
      {" 3.5 ", true, 3.5},       {"+2", true, 2.0},
      {"1000", true, p.GetMax()}, {"-1000", true, p.GetMin()},
      {"", false, 0.0},           {"nan", false, 0.0},
      {"inf", false, 0.0},        {"abc", false, 0.0},
      {"12abc", false, 0.0},      {"1e999", false, 0.0},
  };
  const IRECT valueRect = control->GetValueRect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each round restarts at 1.0, so a refused entry has a known value to keep.
    SetPlain(param, 1.0);
    host.edits.clear();
    // A single click on the value text opens the text entry, which must hold the keyboard until
    // Return.
    view->Click(valueRect.MW(), valueRect.MH());
    ASSERT_TRUE(g->WantsKeyboard());
    Enter(c.typed);
    // Return closes the entry whether the text was accepted or refused.
    EXPECT_FALSE(g->WantsKeyboard());
    EXPECT_DOUBLE_EQ(Plain(param), c.accepted ? c.plain : 1.0);
    EXPECT_EQ(host.Kinds(), c.accepted ? "BPE" : "");
  }
}

TEST_P(DragControls, ValueTextFollowsTheParameterAndHoverMarksIt) {
  SetPlain(param, -3.0);
  // The value text is read from the parameter after SetPlain, shown here with two decimals.
  EXPECT_NE(control->GetValueStr().find("-3.00"), std::string::npos) << control->GetValueStr();
  const IRECT valueRect = control->GetValueRect();
  view->MouseMove(valueRect.MW(), valueRect.MH());
  EXPECT_TRUE(control->ValueMouseOver());
  view->MouseMove(cx, cy);
  EXPECT_FALSE(control->ValueMouseOver());
}

// Names the instantiated tests by kind, knob or slider, instead of an index.
INSTANTIATE_TEST_SUITE_P(Kinds, DragControls, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& p) { return std::string(p.param.name); });

// Drawing: the knob's value arc grows from its anchor; the slider's fill reaches from 0 dB to
// the handle.
using ControlDrawing = ControlsFixture;

TEST_F(ControlDrawing, KnobValueArcRunsFromTheAnchorToTheValue) {
  ControlsFixture& f = *this;
  f.g->AttachBackgroundPanel(COLOR_BLACK);
  IVStyle style = MakeEditorLook().vstyle0;
  auto* knob = f.Attach(new IVKnobControlSVGOrv(IRECT(20, 20, 120, 140), kClip0InputVolume_dB, "VOLUME", style, ISVG{},
                                                true, false, -135.f, 135.f, 0.f));
  const float r = knob->GetKnobRadius();
  const float kx = knob->GetWidgetRect().MW(), ky = knob->GetWidgetRect().MH();
  const IColor track = style.GetColor(kFG);
  // The value arc is translucent over the track arc.
  const IColor x1 = style.GetColor(kX1);
  // Red of the translucent value arc over the track: the X1 red is blended by its alpha. For
  // example, red 200 at alpha 128 over a track red of 40 gives (200·128 + 40·127)/255 = 120.
  const IColor accent{255, (x1.R * x1.A + track.R * (255 - x1.A)) / 255, 0, 0};
  auto pointAt = [&](float deg) {
    // Angles run clockwise from straight up: 0° maps to the top because y grows downward, and 45°
    // lies up and to the right.
    const float rad = (deg - 90.f) * 3.14159265f / 180.f;
    return f.At(kx + std::cos(rad) * r, ky + std::sin(rad) * r);
  };
  f.SetPlain(kClip0InputVolume_dB, 0.0); // at the anchor: the track alone
  f.view->RenderAll();
  EXPECT_NEAR(pointAt(45.f).R, track.R, 30);
  // A positive value draws the arc clockwise from the top anchor, so 45° shows the accent while
  // -45° shows only the track. Negative values mirror this.
  f.SetPlain(kClip0InputVolume_dB, 24.0);
  f.view->RenderAll();
  EXPECT_NEAR(pointAt(45.f).R, accent.R, 12);
  EXPECT_NEAR(pointAt(-45.f).R, track.R, 30);
  f.SetPlain(kClip0InputVolume_dB, -24.0);
  f.view->RenderAll();
  EXPECT_NEAR(pointAt(-45.f).R, accent.R, 12);
  EXPECT_NEAR(pointAt(45.f).R, track.R, 30);
}

} // namespace controlstest

namespace controlstest {

// Closing the editor in the middle of a drag still ends the host's gesture.
TEST_F(ControlDrawing, ClosingTheEditorDuringADragEndsTheGesture) {
  auto* knob =
      Attach(new IVKnobControlSVGOrv(IRECT(20, 20, 100, 130), kClip0Mix_pct, "MIX", MakeEditorLook().vstyle0, ISVG{}));
  const float x = knob->GetWidgetRect().MW(), y = knob->GetWidgetRect().MH();
  SetPlain(kClip0Mix_pct, 50.0);
  view->MouseDown(x, y);
  view->MouseDrag(x, y - 20.f);
  EXPECT_EQ(host.Kinds(), "BP");
  // The renderer goes first because it refers to the graphics. Destroying the graphics mid-drag
  // must still send the endEdit, so the host is not left inside a gesture.
  view.reset();
  g.reset();
  EXPECT_EQ(host.Kinds(), "BPE");
}

} // namespace controlstest
