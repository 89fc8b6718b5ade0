#pragma once
// How the editor's picture buttons draw: a faint white rounded highlight while the pointer is
// over them, then the on or off picture, both at the control's blend.

#include <cmath>

#include "EditorVocabulary.h"
#include "IGraphics.h"

namespace ferrolith::editor {

inline constexpr IColor kPictureHighlightColor{16, 255, 255, 255};
inline constexpr float kPictureHighlightRadius = 2.f;

inline void DrawPictureButton(IGraphics& g, const IControl& control, const ISVG& off, const ISVG& on, bool highlight) {
  if (highlight && control.GetMouseIsOver())
    g.FillRoundRect(kPictureHighlightColor, control.GetRECT(), kPictureHighlightRadius, control.GetBlend());
  const bool showOn = std::lround(control.GetValue()) == 1;
  g.DrawSVG(showOn ? on : off, control.GetRECT(), control.GetBlend());
}

} // namespace ferrolith::editor
