#pragma once
// The five regions of the editor window, laid out in this order; each attaches its controls
// in their drawing order and keeps inside its rectangle.

#include "RegionLayout.h"

namespace ferrolith::editor {

inline constexpr IRECT kHeaderBarRect{0.f, 0.f, 960.f, 40.f};
// The upper two thirds: meters, ceiling sliders and the display area with its views.
inline constexpr IRECT kMetersDisplayAndCeilingsRect{20.f, 58.f, 940.f, 487.f};
inline constexpr IRECT kMultibandStripRect{20.f, 490.f, 940.f, 521.f};
// The lower third's input, saturation, clip and output columns.
inline constexpr IRECT kStagePanelsRect{20.f, 486.f, 756.f, 700.f};
// The main knobs of the multiband mode and the information column.
inline constexpr IRECT kMainKnobsAndViewsRect{572.f, 529.f, 940.f, 703.f};

void LayoutHeaderBar(RegionContext& ctx);
void LayoutMetersDisplayAndCeilings(RegionContext& ctx);
void LayoutMultibandStripAndOutputButtons(RegionContext& ctx);
void LayoutStagePanels(RegionContext& ctx);
void LayoutMainKnobsAndViews(RegionContext& ctx);

// The multiband switch keeps its picture's proportions, centred on (328, 20.5): 100 points wide
// for a picture wider than tall, else 25 points high.
IRECT MultibandSwitchRect(float pictureWidth, float pictureHeight);

} // namespace ferrolith::editor
