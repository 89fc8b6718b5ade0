/*
 * Builds the editor frame headless for each test. Open replaces any earlier graphics and renderer,
 * points resources at the test folder and lays the frame out with the test settings. CountActions
 * reads the delegate's record of changes, and At samples rendered pixels in editor coordinates.
 */
#pragma once
// An editor frame built headless into a fresh graphics, as the plug-in builds it on opening.

#include <gtest/gtest.h>

#include <memory>

#include "HeadlessRenderer.h"
#include "LayoutEditor.h"
#include "TestDelegate.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace ferrolith_test {

using namespace iplug::igraphics;

// These are the action indices handed to the resizer through the frame settings and counted by
// CountActions.
inline constexpr int kActionGUIScaleFromWindow = 159;
inline constexpr int kActionGUIScaleToggle = 160;

inline EditorFrameSettings TestFrameSettings(bool tooltips = true) {
  EditorFrameSettings s;
  s.tooltipsOn = tooltips;
  s.minScale = 1.f;
  s.maxScale = 3.f;
  s.hiddenParams = {0, 1, 2, 144, 145, 146, 5, 6, 10, 21, 49, 50};
  s.resizerActions.scaleRescale = kActionGUIScaleFromWindow;
  s.resizerActions.scaleDoubleClick = kActionGUIScaleToggle;
  return s;
}

struct EditorFixture : ::testing::Test {
  TestDelegate dlg{150};
  EditorLook look = MakeEditorLook();
  std::unique_ptr<IGraphics> g;
  std::unique_ptr<HeadlessRenderer> view;

  void Open(float scale = 1.f, bool tooltips = true) {
    // The renderer is dropped before the graphics it was built on is replaced, and Close keeps the
    // same order.
    view.reset();
    g = std::make_unique<IGraphics>(dlg, kEditorWidth, kEditorHeight, kEditorFPS, scale);
    g->SetResourcePath(FERROLITH_TEST_RESOURCES);
    view = std::make_unique<HeadlessRenderer>(*g);
    LayoutEditorFrame(*g, look, TestFrameSettings(tooltips));
  }
  void Close() {
    view.reset();
    g.reset();
  }
  int CountActions(int action) const { return dlg.CountChanges(action); }
  // Scales editor coordinates to pixels and truncates. At scale 2, point (953.5, 713.5) reads
  // pixel (1907, 1427).
  IColor At(float x, float y) const {
    return view->Pixel(static_cast<int>(x * g->GetDrawScale()), static_cast<int>(y * g->GetDrawScale()));
  }
};

inline void ExpectColor(const IColor& actual, const IColor& expected, int tolerance = 2) {
  EXPECT_NEAR(actual.A, expected.A, tolerance);
  EXPECT_NEAR(actual.R, expected.R, tolerance);
  EXPECT_NEAR(actual.G, expected.G, tolerance);
  EXPECT_NEAR(actual.B, expected.B, tolerance);
}

} // namespace ferrolith_test
