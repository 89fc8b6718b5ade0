/*
 * Tests the numeric value box and its crossover variant: a plain box for the output volume, and
 * two range boxes for the crossover frequencies. The range boxes are linked as neighbours, so the
 * lower one stays below the upper with a gap. Input goes through the headless renderer, and each
 * test checks the parameter value and the host's edit log. Covered are drags, wheel steps,
 * Control-click reset, typed values, display text, disabled drawing and the crossover limits.
 */
#include <gtest/gtest.h>

#include "ControlsHarness.h"
#include "EditorLook.h"
#include "IVParameterControlOrv.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace controlstest {

namespace {
const IRECT kVolumeBox{20, 20, 74, 38}, kLowerBox{100, 20, 154, 38}, kUpperBox{180, 20, 234, 38};
} // namespace

struct ValueBox : ControlsFixture {
  IVParameterControlOrv* volume = nullptr;
  IVParameterControlRangeOrv* lower = nullptr;
  IVParameterControlRangeOrv* upper = nullptr;

  void SetUp() override {
    ControlsFixture::SetUp();
    const ValueBoxStyle style = MakeEditorLook().parameterControlStyle;
    volume = Attach(new IVParameterControlOrv(kVolumeBox, kClip1OutputVolume_dB, style));
    lower = Attach(new IVParameterControlRangeOrv(kLowerBox, kMB0CrossOverFreq, style));
    // The lower box has no lower neighbour (-1) and the upper crossover above it; the upper box
    // mirrors this. The 1.0 gap lets the lower crossover reach at most upper minus 1 Hz.
    lower->SetNeighbours(-1, kMB1CrossOverFreq, 1.0);
    upper = Attach(new IVParameterControlRangeOrv(kUpperBox, kMB1CrossOverFreq, style));
    upper->SetNeighbours(kMB0CrossOverFreq, -1, 1.0);
  }
  double Normalized(int p) { return plug.GetParam(p)->GetNormalized(); }
  void Enter(const std::string& text) {
    for (int i = 0; i < 40; ++i) view->Key(IKeyPress(EKey::Backspace));
    view->Type(text);
    view->Key(IKeyPress(EKey::Return));
  }
};

TEST_F(ValueBox, DragWheelAndControlClickAsTheHostSeesThem) {
  // The box is 18 high, and SetPlain(0) puts the volume at normalised 0.5. Two box heights, 36
  // points, then add 2/4, reaching 1.0.
  const float h = kVolumeBox.H();
  const IMouseMod shift{true, false, true}, control{true, false, false, true};
  SetPlain(kClip1OutputVolume_dB, 0.0);

  // Four box heights of drag span the range; Shift makes it forty.
  view->MouseDown(40, 30);
  view->MouseDrag(40, 30 - h);
  view->MouseDrag(40, 30 - 2 * h);
  view->MouseUp(40, 30 - 2 * h);
  EXPECT_NEAR(Normalized(kClip1OutputVolume_dB), 0.5 + 2.0 / 4.0, 1e-3);
  EXPECT_EQ(host.Kinds(), "BPPE");
  SetPlain(kClip1OutputVolume_dB, 0.0);
  // With Shift, four box heights move only a tenth of the range: 0.5 + 0.1.
  view->MouseDown(40, 30, shift);
  view->MouseDrag(40, 30 - 4 * h, shift);
  view->MouseUp(40, 30 - 4 * h, shift);
  EXPECT_NEAR(Normalized(kClip1OutputVolume_dB), 0.5 + 0.1, 1e-3);

  // The value box is continuous: no step grid on a drag.
  SetPlain(kClip1OutputVolume_dB, 0.0);
  // A plain notch moves 0.01 and Shift 0.001. Control on the wheel moves 0.1, ten times a plain
  // step.
  const struct {
    IMouseMod mod;
    float delta;
    double moved;
  } wheel[] = {{{}, 1.f, 0.01},
               {{}, -3.f, -0.03},
               {{false, false, true}, 1.f, 0.001},
               {{false, false, false, true}, 1.f, 0.1}};
  for (const auto& c : wheel) {
    const double before = Normalized(kClip1OutputVolume_dB);
    host.edits.clear();
    view->Wheel(40, 30, c.delta, c.mod);
    EXPECT_NEAR(Normalized(kClip1OutputVolume_dB) - before, c.moved, 1e-4);
    EXPECT_EQ(host.Kinds(), "BPE");
  }

  // Control-click: the default, and the drag after it leaves it there.
  host.edits.clear();
  // The Control-press sets the default at once. The drags after it, with or without Control, add
  // no performEdit, so the host hears exactly BPE.
  view->MouseDown(40, 30, control);
  view->MouseDrag(40, 0, control);
  view->MouseDrag(40, -20, {true});
  view->MouseUp(40, -20, {true});
  EXPECT_DOUBLE_EQ(Plain(kClip1OutputVolume_dB), 0.0);
  EXPECT_EQ(host.Kinds(), "BPE");
}

TEST_F(ValueBox, DoubleClickTypesAValue) {
  // '3 dB' is read with its unit, and 99 is accepted but clamped to the top of the range, 24.
  const struct {
    const char* typed;
    bool accepted;
    double plain;
  } cases[] = {{"-6.5", true, -6.5}, {"3 dB", true, 3.0}, {"99", true, 24.0},
               {"", false, 0},       {"x", false, 0},     {"nan", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SetPlain(kClip1OutputVolume_dB, 1.0);
    host.edits.clear();
    // A double click anywhere on the box opens the text entry, unlike the knob's click on its
    // value text.
    view->DoubleClick(40, 30);
    ASSERT_TRUE(g->WantsKeyboard());
    Enter(c.typed);
    EXPECT_DOUBLE_EQ(Plain(kClip1OutputVolume_dB), c.accepted ? c.plain : 1.0);
    EXPECT_EQ(host.Kinds(), c.accepted ? "BPE" : "");
  }
}

TEST_F(ValueBox, ShowsValueAndUnitAndHalfAlphaWhenDisabled) {
  SetPlain(kClip1OutputVolume_dB, -3.0);
  EXPECT_EQ(volume->DisplayText(), "-3.00 dB");
  SetPlain(kMB0CrossOverFreq, 250.0);
  EXPECT_EQ(lower->DisplayText(), "250 Hz");
  g->AttachBackgroundPanel(COLOR_BLACK);
  view->RenderAll();
  auto brightest = [&](const IRECT& r) {
    int best = 0;
    // Samples every half point so the brightest red is caught at any drawing scale.
    for (float x = r.L; x < r.R; x += 0.5f)
      for (float y = r.T; y < r.B; y += 0.5f) best = std::max(best, At(x, y).R);
    return best;
  };
  const int enabled = brightest(kVolumeBox);
  volume->SetDisabled(true);
  view->RenderAll();
  // A disabled box draws at half alpha, so its brightest red over black drops to about half.
  EXPECT_NEAR(brightest(kVolumeBox), enabled / 2.0, 12);
}

TEST_F(ValueBox, CrossoversKeepTheirGap) {
  SetPlain(kMB0CrossOverFreq, 200.0);
  SetPlain(kMB1CrossOverFreq, 3000.0);
  // Dragging the lower one far up stops one hertz under the upper one.
  view->MouseDown(125, 30);
  // The drag goes far above the window, pushing the lower crossover up until the upper one's gap
  // stops it.
  view->MouseDrag(125, -500);
  view->MouseUp(125, -500);
  EXPECT_NEAR(Plain(kMB0CrossOverFreq), 2999.0, 0.5);
  host.edits.clear();
  // Wheeling further up at the bound leaves the value where it is and sends nothing.
  view->Wheel(125, 30, 5.f);
  EXPECT_NEAR(Plain(kMB0CrossOverFreq), 2999.0, 0.5);
  EXPECT_EQ(host.Kinds(), ""); // held at its bound: no change, no edit

  // (205, 30) lies in the upper box, so the typed value goes to the upper crossover.
  view->DoubleClick(205, 30);
  Enter("100");
  EXPECT_NEAR(Plain(kMB1CrossOverFreq), 3000.0, 0.5); // typed below the lower one: pulled up to it + 1
  view->DoubleClick(205, 30);
  Enter("5000");
  EXPECT_DOUBLE_EQ(Plain(kMB1CrossOverFreq), 5000.0);

  // A value the host set outside the window shows pulled into it.
  SetPlain(kMB0CrossOverFreq, 8000.0);
  // 8000 lies above the upper crossover at 5000, so the box shows 4999, one gap below it.
  EXPECT_EQ(lower->DisplayText(), "4999 Hz");
}

} // namespace controlstest
