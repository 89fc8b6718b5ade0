#pragma once
// The style of a vector-drawn control: flags, sizes, nine colours addressed by place and the
// label and value text styles.

#include <array>

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

enum EVColor {
  kBG = 0, // background
  kFG,     // foreground
  kPR,     // pressed
  kFR,     // frame
  kHL,     // highlight
  kSH,     // shadow
  kX1,     // extra 1
  kX2,     // extra 2
  kX3,     // extra 3
  kNumVColors
};

enum class ELabelPosition { Top = 0, Right = 1, Bottom = 2, Left = 3 };

struct IVStyle {
  bool hideCursor = true;
  bool showLabel = true;
  bool showValue = true;
  bool drawFrame = true;
  bool drawShadows = true;
  bool emboss = false;
  float roundness = 0.f;
  float frameThickness = 1.f;
  float shadowOffset = 3.f;
  float widgetFrac = 1.f;
  float angle = 0.f;
  std::array<IColor, kNumVColors> colors{COLOR_TRANSPARENT, IColor{255, 200, 200, 200}, IColor{255, 240, 240, 240},
                                         COLOR_BLACK,       IColor{10, 0, 0, 0},        IColor{60, 0, 0, 0},
                                         COLOR_BLACK,       IColor{255, 0, 255, 0},     IColor{255, 0, 0, 255}};
  IText labelText;
  IText valueText;
  ELabelPosition labelPosition = ELabelPosition::Top;

  const IColor& GetColor(EVColor idx) const { return colors[static_cast<size_t>(idx)]; }
};

} // namespace iplug::igraphics
