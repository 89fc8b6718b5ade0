// Fitting the editor into the room the desktop gives its window.

#include <gtest/gtest.h>

#include <cmath>

#include "ScreenFit.h"

using namespace iplug::igraphics;

namespace {

TEST(ScreenFit, AScaleWithoutRoomStopsAtTheLargestThatFits) {
  struct Case {
    EditorExtent wanted;
    WindowRoom room;
    EditorExtent expected;
  } cases[] = {
      {{960, 720, 1.5f}, {1920, 1200}, {960, 720, 1.5f}},  // fits: unchanged
      {{960, 720, 3.0f}, {1920, 1200}, {960, 720, 1.66f}}, // 1195 px tall, not 1200.0 rounded up
      {{960, 720, 1.9f}, {1920, 1200}, {960, 720, 1.66f}}, // a fast drag's 1,368 px
      {{960, 720, 2.5f}, {1920, 1080}, {960, 720, 1.5f}},  // exactly 1080 tall fits
      {{960, 720, 3.0f}, {2560, 1410}, {960, 720, 1.95f}}, // a work area less a panel
      {{960, 720, 3.0f}, {1280, 2000}, {960, 720, 1.33f}}, // the width decides
      {{960, 720, 2.0f}, {800, 600}, {960, 720, 1.0f}},    // never below the floor
      {{960, 720, 3.0f}, {}, {960, 720, 3.0f}},            // room unknown: nothing limited
  };
  for (const Case& c : cases) {
    const EditorExtent fit = FitToRoom(c.wanted, 1.f, c.room, false);
    EXPECT_EQ(fit.width, c.expected.width);
    EXPECT_EQ(fit.height, c.expected.height);
    EXPECT_FLOAT_EQ(fit.scale, c.expected.scale) << c.room.width << " x " << c.room.height;
    if (c.room.IsKnown() && fit.scale > 1.f) {
      EXPECT_LE(std::lround(960.f * fit.scale), c.room.width);
      EXPECT_LE(std::lround(720.f * fit.scale), c.room.height);
      // The next hundredth would not fit, unless it was not asked for.
      const float next = fit.scale + 0.01f;
      EXPECT_TRUE(next > c.wanted.scale + 1e-4f || std::lround(960.f * next) > c.room.width ||
                  std::lround(720.f * next) > c.room.height);
    }
  }
  EXPECT_FLOAT_EQ(LargestFittingScale(960, 720, {1920, 1200}), 1.66f);
  EXPECT_FLOAT_EQ(LargestFittingScale(960, 720, {5, 5}), 0.f);
}

TEST(ScreenFit, ASizeChangeAtTheSameScaleIsCutToTheRoom) {
  const EditorExtent fit = FitToRoom({3000, 900, 1.5f}, 1.f, {1920, 1200}, true);
  EXPECT_EQ(fit.width, 1280);
  EXPECT_EQ(fit.height, 800);
  EXPECT_FLOAT_EQ(fit.scale, 1.5f);
  const EditorExtent small = FitToRoom({640, 480, 1.5f}, 1.f, {1920, 1200}, true);
  EXPECT_EQ(small.width, 640);
  EXPECT_EQ(small.height, 480);
}

} // namespace
