// Each region draws inside its rectangle at the GUI scales: with the other regions hidden, only
// the pixels of the region's rectangle differ from the bare frame, and the region draws
// something. All of a region's controls are shown, whatever the modes would hide.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FerrolithEditor.h"
#include "HeadlessRenderer.h"
#include "IBasicControls.h"
#include "IGraphics.h"
#include "Regions.h"
#include "RegionsEditor.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using iplug::igraphics::IColor;
using iplug::igraphics::IControl;
using iplug::igraphics::IRECT;

const IRECT kRegionRects[FerrolithEditor::kNumRegions] = {kHeaderBarRect, kMetersDisplayAndCeilingsRect,
                                                          kMultibandStripRect, kStagePanelsRect,
                                                          kMainKnobsAndViewsRect};

std::vector<IColor> Snapshot(const iplug::igraphics::HeadlessRenderer& view) {
  std::vector<IColor> pixels;
  pixels.reserve(static_cast<size_t>(view.PixelWidth() * view.PixelHeight()));
  for (int y = 0; y < view.PixelHeight(); ++y)
    for (int x = 0; x < view.PixelWidth(); ++x) pixels.push_back(view.Pixel(x, y));
  return pixels;
}

class RegionDrawing : public ::testing::TestWithParam<double> {};

TEST_P(RegionDrawing, EachRegionDrawsOnlyInsideItsRectangle) {
  const double scale = GetParam();
  ferrolith_test::RegionsEditor editor(scale);
  auto& g = editor.Session().Graphics();
  auto& view = editor.Session().View();
  ASSERT_FLOAT_EQ(g.GetDrawScale(), static_cast<float>(scale));

  // The frame (background panels, hidden holders) stays: it paints over the whole editor.
  for (IControl* c : editor.AllRegionControls()) c->Hide(true);
  view.RenderAll();
  const std::vector<IColor> empty = Snapshot(view);
  const int width = view.PixelWidth();

  for (int region = 0; region < FerrolithEditor::kNumRegions; ++region) {
    SCOPED_TRACE("region " + std::to_string(region));
    const std::vector<IControl*> controls = editor.RegionControls(region);
    ASSERT_FALSE(controls.empty());
    for (IControl* c : controls) c->Hide(false);
    view.RenderAll();
    const std::vector<IColor> drawn = Snapshot(view);
    for (IControl* c : controls) c->Hide(true);

    // Anti-aliased edges may touch the pixel next to the rectangle.
    const IRECT& r = kRegionRects[region];
    const int left = static_cast<int>(std::floor(r.L * scale)) - 1, top = static_cast<int>(std::floor(r.T * scale)) - 1;
    const int right = static_cast<int>(std::ceil(r.R * scale)) + 1,
              bottom = static_cast<int>(std::ceil(r.B * scale)) + 1;
    int changed = 0, outside = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] == empty[i]) continue;
      ++changed;
      const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
      if (x < left || x >= right || y < top || y >= bottom) {
        if (outside == 0) ADD_FAILURE() << "drawn outside at pixel " << x << ", " << y;
        ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(changed, 0);
  }
}

// Each meter's channel labels show over the meter, in the whole editor as users see it: the
// pixels a label changes lie within the label's columns, and they are there at all.
TEST_P(RegionDrawing, MeterChannelLabelsShowAboveTheirBars) {
  const double scale = GetParam();
  ferrolith_test::RegionsEditor editor(scale);
  auto& view = editor.Session().View();
  int labels = 0;
  for (IControl* c : editor.RegionControls(1)) {
    auto* label = dynamic_cast<iplug::igraphics::ITextControl*>(c);
    const std::string group = c->GetGroup();
    if (!label || (group != "MeterIn" && group != "MeterOut")) continue;
    SCOPED_TRACE(label->GetStr() + " of " + group);
    ++labels;
    c->Hide(true);
    view.RenderAll();
    const std::vector<IColor> without = Snapshot(view);
    c->Hide(false);
    view.RenderAll();
    const std::vector<IColor> with = Snapshot(view);
    const int width = view.PixelWidth();
    const IRECT& r = c->GetRECT();
    float inkLeft = 1e9f, inkRight = -1e9f;
    for (size_t i = 0; i < with.size(); ++i) {
      if (with[i] == without[i]) continue;
      const float x = static_cast<float>(static_cast<int>(i) % width) / static_cast<float>(scale);
      inkLeft = std::min(inkLeft, x);
      inkRight = std::max(inkRight, x);
    }
    ASSERT_LE(inkLeft, inkRight) << "the label draws nothing";
    // The ink is centred on the label's columns; a letter a little wider than them may overhang.
    EXPECT_NEAR((inkLeft + inkRight) / 2.f, r.MW(), 2.f);
  }
  EXPECT_EQ(labels, 4);
}

INSTANTIATE_TEST_SUITE_P(Scales, RegionDrawing, ::testing::Values(1.0, 1.25, 2.0, 3.0),
                         [](const ::testing::TestParamInfo<double>& scale) {
                           return "Scale" + std::to_string(static_cast<int>(std::lround(scale.param * 100)));
                         });

} // namespace
