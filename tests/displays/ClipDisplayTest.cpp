// The clip-response display against an independent model of the placement: sweeps of the curve
// function, handles that follow the pointer one to one as a single host gesture, hidden handles
// that neither answer nor move, and the curve and dots drawn inside the plot.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DisplayFixture.h"
#include "DisplayStyles.h"
#include "IVClipDisplayControlOrv.h"

using namespace ferrolith;

using namespace ferrolith_test;
using ferrolith::displays::IVClipDisplayControlOrv;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;

namespace {

using Display = IVClipDisplayControlOrv;
constexpr int kBase = 25; // stage 0's mode parameter; the 18 slots follow in order

float Gain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

struct ClipDisplayTest : ::testing::TestWithParam<float> {
  DisplayTestDelegate dlg;
  std::unique_ptr<HeadlessEditor> editor;
  Display* display = nullptr;
  std::vector<int> callKinds;
  std::vector<float> sweepInputs;
  // A change of the stage's curve with no parameter change of the display at the same time, as
  // when the audio thread publishes a loaded clip file's settings blocks after its parameters.
  float outputScale = 1.f;

  void SetUp() override {
    dlg.AddEnum(kBase + 0, "Clip0 mode", 4, 5);
    dlg.AddEnum(kBase + 1, "Clip0 dual mode", 0, 2);
    dlg.AddEnum(kBase + 2, "Clip0 link ceilPN mode", 0, 2);
    dlg.AddEnum(kBase + 3, "Clip0 link tonePN mode", 0, 2);
    dlg.Add(kBase + 4, "Clip0 ceiling P", -3.0, -48.0, 6.0, 0.01);
    dlg.Add(kBase + 5, "Clip0 tone P", 50.0, 0.0, 100.0, 0.1);
    dlg.AddEnum(kBase + 6, "Clip0 power P", 1, 2);
    // Handles apart from each other: A/B (the outer handle) and C/D (the inner one).
    const double advDefaults[4] = {60.0, 50.0, 30.0, 20.0};
    for (int i = 0; i < 4; ++i) dlg.Add(kBase + 7 + i, "Clip0 adv P", advDefaults[i], 0.0, 100.0, 0.1);
    dlg.Add(kBase + 11, "Clip0 ceiling N", -9.0, -48.0, 6.0, 0.01);
    dlg.Add(kBase + 12, "Clip0 tone N", 50.0, 0.0, 100.0, 0.1);
    dlg.AddEnum(kBase + 13, "Clip0 power N", 1, 2);
    for (int i = 0; i < 4; ++i) dlg.Add(kBase + 14 + i, "Clip0 adv N", advDefaults[i], 0.0, 100.0, 0.1);
    editor = std::make_unique<HeadlessEditor>(dlg, GetParam());
    std::initializer_list<int> params{25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
    display = editor->Attach(new Display(IRECT(100, 100, 400, 400), params, " ", ClipDisplayStyle(), 3.f,
                                         [this](float x, int kind) { return Model(x, kind); }),
                             27);
    display->SetViewMode(4);
    editor->view.RenderAll();
  }
  // The stage's curve as the plug-in evaluates it, from its own parameter values.
  float Model(float x, int kind) {
    callKinds.push_back(kind);
    if (kind != 0) return 0.f;
    sweepInputs.push_back(x);
    const bool linked = dlg.Value(kBase + 2) >= 0.5;
    const float cP = Gain(dlg.Value(kBase + 4)), cN = Gain(dlg.Value(linked ? kBase + 4 : kBase + 11));
    return outputScale * (x >= 0.f ? cP * std::tanh(x / cP) : cN * std::tanh(x / cN));
  }
  void SetStageParam(int offset, double value) {
    iplug::IParam& p = *dlg.GetParamFromUI(kBase + offset);
    p.Set(value);
    display->SetValueFromDelegate(p.GetNormalized(), offset);
  }
  // Where a handle must be, computed without the display: advanced A/B in percent of the ceiling
  // and of the curve's output there.
  IVClipDisplayControlOrv::Point ModelHandle(int handle) {
    const IRECT p = display->PlotRect();
    const bool negative = handle >= 2;
    const bool linked = dlg.Value(kBase + 2) >= 0.5;
    const float c = negative ? -Gain(dlg.Value(linked ? kBase + 4 : kBase + 11)) : Gain(dlg.Value(kBase + 4));
    const int xSlot = (negative ? 14 : 7) + (handle % 2) * 2;
    const float a = static_cast<float>(dlg.Value(kBase + xSlot)) / 100.f,
                b = static_cast<float>(dlg.Value(kBase + xSlot + 1)) / 100.f;
    const float y = Model(c, 0);
    return {p.L + (a * c + 1.2f) / 2.4f * p.W(), p.B - (b * y + 1.2f) / 2.4f * p.H()};
  }
  void Hover(int handle) {
    const auto s = display->HandleScreenPoint(handle);
    editor->view.MouseMove(s.x, s.y);
  }
  // A drag in several steps, as the pointer moves.
  void Drag(int handle, float dx, float dy, const IMouseMod& mod = {true}) {
    const auto s = display->HandleScreenPoint(handle);
    editor->view.MouseDown(s.x, s.y, mod);
    for (int i = 1; i <= 4; ++i)
      editor->view.MouseDrag(s.x + dx * static_cast<float>(i) / 4.f, s.y + dy * static_cast<float>(i) / 4.f, mod);
    editor->view.MouseUp(s.x + dx, s.y + dy, mod);
  }
};

TEST_P(ClipDisplayTest, SweepCallsTheCurveOncePerPixelBetweenItsBrackets) {
  callKinds.clear();
  sweepInputs.clear();
  display->SetLevelMarker(0.f);
  display->SetViewMode(5); // no lines, dots or handles: only the curve evaluates
  editor->view.RenderAll();
  const float w = display->PlotRect().W();
  const int n = static_cast<int>(w);
  ASSERT_EQ(callKinds.size(), static_cast<size_t>(n + 3));
  EXPECT_EQ(callKinds.front(), 1);
  EXPECT_EQ(callKinds.back(), 2);
  for (int i = 0; i <= n; ++i)
    EXPECT_FLOAT_EQ(sweepInputs[static_cast<size_t>(i)], static_cast<float>(i) / w * 2.4f - 1.2f);
}

TEST_P(ClipDisplayTest, HandlesSitWhereTheModelPlacesThem) {
  const struct { int dual, link; } rows[] = {{0, 0}, {1, 0}, {1, 1}};
  for (const auto& row : rows) {
    SetStageParam(1, row.dual);
    SetStageParam(2, row.link);
    SetStageParam(14, 30.0);
    SetStageParam(17, 80.0);
    editor->view.RenderAll();
    for (int h = 0; h < 4; ++h) {
      const auto s = display->HandleScreenPoint(h), m = ModelHandle(h);
      EXPECT_NEAR(s.x, m.x, 1e-3) << h << " dual " << row.dual << " link " << row.link;
      EXPECT_NEAR(s.y, m.y, 1e-3) << h;
    }
  }
}

TEST_P(ClipDisplayTest, DraggedHandleFollowsThePointerAsOneGestureOfChangedParameters) {
  const struct {
    int handle, dual, link;
    float dx, dy;
    bool shift;
  } rows[] = {
      {0, 0, 0, 12.f, -4.f, false},
      {1, 0, 0, -8.f, 4.f, false},
      {0, 0, 0, 30.f, -20.f, true},
      {2, 1, 0, 10.f, 4.f, false},
      {3, 1, 0, -6.f, -4.f, false},
      {2, 1, 1, 10.f, -4.f, false}, // linked ceilings: placed and dragged with the positive one
  };
  for (const auto& row : rows) {
    SetStageParam(1, row.dual);
    SetStageParam(2, row.link);
    editor->view.RenderAll();
    Hover(row.handle);
    ASSERT_TRUE(display->IsHovered(row.handle)) << row.handle;
    const auto before = ModelHandle(row.handle);
    dlg.host.clear();
    IMouseMod mod{true};
    mod.S = row.shift;
    Drag(row.handle, row.dx, row.dy, mod);
    const float gear = row.shift ? 0.1f : 1.f;
    const auto after = ModelHandle(row.handle);
    EXPECT_NEAR(after.x - before.x, row.dx * gear, 0.05f) << "handle " << row.handle;
    EXPECT_NEAR(after.y - before.y, row.dy * gear, 0.05f) << "handle " << row.handle;
    EXPECT_TRUE(dlg.GesturesBalanced());
    const int xParam = kBase + (row.handle >= 2 ? 14 : 7) + (row.handle % 2) * 2;
    for (const auto& e : dlg.host)
      EXPECT_TRUE(e.paramIdx == xParam || e.paramIdx == xParam + 1) << "only the handle's parameters: " << e.paramIdx;
    int begins = 0;
    for (const auto& e : dlg.host) begins += e.kind == 'b';
    EXPECT_LE(begins, 2);
    EXPECT_GE(dlg.Performs(xParam) + dlg.Performs(xParam + 1), 1);
  }
}

TEST_P(ClipDisplayTest, HiddenHandlesNeitherAnswerNorMove) {
  const struct {
    int viewMode, dual, linkTone, handle;
  } rows[] = {{0, 0, 0, 0}, {3, 1, 0, 2}, {4, 0, 0, 2}, {4, 1, 1, 3}};
  for (const auto& row : rows) {
    display->SetViewMode(row.viewMode);
    SetStageParam(1, row.dual);
    SetStageParam(3, row.linkTone);
    editor->view.RenderAll();
    Hover(row.handle);
    EXPECT_FALSE(display->IsHovered(row.handle));
    dlg.host.clear();
    Drag(row.handle, 15.f, 15.f);
    EXPECT_TRUE(dlg.host.empty()) << "view mode " << row.viewMode << " handle " << row.handle;
  }
}

TEST_P(ClipDisplayTest, OverlappingHandlesDragTheHigherNumber) {
  for (int offset : {7, 8, 9, 10}) SetStageParam(offset, 50.0); // handle 1 on handle 0
  editor->view.RenderAll();
  Hover(0);
  ASSERT_TRUE(display->IsHovered(0) && display->IsHovered(1));
  dlg.host.clear();
  Drag(0, 5.f, 5.f);
  ASSERT_FALSE(dlg.host.empty());
  for (const auto& e : dlg.host) EXPECT_TRUE(e.paramIdx == kBase + 9 || e.paramIdx == kBase + 10) << e.paramIdx;
}

TEST_P(ClipDisplayTest, CurveAndLevelDotsAreDrawnInsideThePlot) {
  display->SetViewMode(0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  display->SetLevelMarker(nan); // counts as 0: both dots at the curve's value at 0
  display->SetLevelMarker(2.f); // clamped to 1.15
  editor->view.RenderAll();
  const IRECT p = display->PlotRect();
  auto screen = [&](float x) {
    return std::pair<float, float>{p.L + (x + 1.2f) / 2.4f * p.W(), p.B - (Model(x, 0) + 1.2f) / 2.4f * p.H()};
  };
  for (float x : {-0.9f, -0.3f, 0.2f, 0.6f}) {
    const auto [sx, sy] = screen(x);
    const IColor c = editor->At(sx, sy);
    EXPECT_GT(c.R, 120) << x;
    EXPECT_GT(c.R, c.B + 60) << x; // the accent curve
  }
  const auto [dx, dy] = screen(1.15f);
  EXPECT_GT(editor->At(dx, dy).R, 120);
  const IColor outside = editor->At(p.R + 10.f, screen(1.19f).second);
  EXPECT_LT(outside.R, 40);
  if (GetParam() == 2.f) {
    EXPECT_TRUE(editor->view.WritePNG(FERROLITH_TEST_OUTPUT "/clip-display@2x.png"));
  }
}

TEST_P(ClipDisplayTest, CurveIsDrawnAgainOnlyWhenWhatItShowsChanges) {
  display->SetViewMode(0);
  editor->view.RenderAll();
  const IRECT p = display->PlotRect();
  auto curveAt = [&](float x) {
    return editor->At(p.L + (x + 1.2f) / 2.4f * p.W(), p.B - (Model(x, 0) + 1.2f) / 2.4f * p.H());
  };
  auto isCurve = [](const IColor& c) { return c.R > 120 && c.R > c.B + 60; };
  // New level markers: the dots move, the picture under them is only composited.
  const int draws = display->CurveLayerDraws();
  for (const float level : {0.3f, 0.6f, 0.9f}) {
    display->SetLevelMarker(level);
    ASSERT_TRUE(editor->view.RenderDirty());
    const float x = p.L + (level + 1.2f) / 2.4f * p.W(), y = p.B - (Model(level, 0) + 1.2f) / 2.4f * p.H();
    EXPECT_TRUE(isCurve(editor->At(x, y))) << level;
  }
  EXPECT_EQ(display->CurveLayerDraws(), draws);
  EXPECT_TRUE(isCurve(curveAt(-0.6f)));
  // The curve changes without a parameter change: the next marker tick draws the new curve.
  const IColor before = curveAt(-0.6f);
  outputScale = 0.5f;
  display->SetLevelMarker(0.4f);
  ASSERT_TRUE(editor->view.RenderDirty());
  EXPECT_EQ(display->CurveLayerDraws(), draws + 1);
  EXPECT_TRUE(isCurve(curveAt(-0.6f)));
  outputScale = 1.f;
  EXPECT_FALSE(isCurve(curveAt(-0.6f))) << "the old curve is gone: " << before.R;
  outputScale = 0.5f;
  // So do a view mode without ceiling lines, a parameter change and a new scale.
  display->SetViewMode(5);
  display->SetLevelMarker(0.5f);
  editor->view.RenderDirty();
  EXPECT_EQ(display->CurveLayerDraws(), draws + 2);
  SetStageParam(4, -6.0);
  editor->view.RenderDirty();
  EXPECT_EQ(display->CurveLayerDraws(), draws + 3);
  editor->graphics.SetScaleLimits(1.f, 2.f);
  editor->graphics.Resize(960, 720, GetParam() == 1.f ? 2.f : 1.f);
  editor->view.RenderAll();
  EXPECT_EQ(display->CurveLayerDraws(), draws + 4);
}

TEST_P(ClipDisplayTest, IdleCheckRedrawsOnlyACurveThatChanged) {
  display->SetViewMode(0);
  editor->view.RenderAll();
  const int draws = display->CurveLayerDraws();
  display->FollowCurve();
  EXPECT_FALSE(editor->view.RenderDirty());
  outputScale = 0.5f; // no new level comes with it
  display->FollowCurve();
  ASSERT_TRUE(editor->view.RenderDirty());
  EXPECT_EQ(display->CurveLayerDraws(), draws + 1);
  const IRECT p = display->PlotRect();
  const IColor c = editor->At(p.L + (-0.6f + 1.2f) / 2.4f * p.W(), p.B - (Model(-0.6f, 0) + 1.2f) / 2.4f * p.H());
  EXPECT_TRUE(c.R > 120 && c.R > c.B + 60);
  display->Hide(true);
  editor->view.RenderDirty();
  outputScale = 1.f;
  display->FollowCurve();
  EXPECT_FALSE(display->IsDirty()); // a hidden display is drawn when it shows again
}

TEST_P(ClipDisplayTest, TinyPlotDrawsNothingAndRefusesDrags) {
  for (const IRECT r : {IRECT(100, 100, 120, 120), IRECT(100, 100, 100, 100)}) {
    display->SetTargetAndDrawRECTs(r);
    callKinds.clear();
    editor->view.RenderAll();
    EXPECT_TRUE(callKinds.empty());
    dlg.host.clear();
    editor->view.MouseDown(r.L, r.T);
    editor->view.MouseDrag(r.L + 5.f, r.T + 5.f);
    editor->view.MouseUp(r.L + 5.f, r.T + 5.f);
    EXPECT_TRUE(dlg.host.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ClipDisplayTest, ::testing::Values(1.f, 2.f));

} // namespace
