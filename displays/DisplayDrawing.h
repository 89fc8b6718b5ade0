#pragma once
// Drawing steps the displays share, built on the graphics layer's lines and clipping.

#include <string>

#include "IControl.h"
#include "IGraphics.h"

namespace ferrolith::displays {

using iplug::igraphics::IColor;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;

// Restricts drawing to r within the control's own rectangle, so a display never paints outside
// the area it marked dirty.
void ClipToRect(IGraphics& g, const IControl& control, const IRECT& r);
// A horizontal line across r at position p from its bottom (0) to its top (1).
void DrawHorizontalLineInRect(IGraphics& g, const IColor& color, const IRECT& r, float p, float blend, float thickness);
// A vertical line across r at position p from its left (0) to its right (1).
void DrawVerticalLineInRect(IGraphics& g, const IColor& color, const IRECT& r, float p, float blend, float thickness);
// Dashes of `dash` length with gaps of the same length from the first point to the second.
void DrawDottedLine(IGraphics& g, const IColor& color, float x1, float y1, float x2, float y2, float blend,
                    float thickness, float dash);
// printf-style formatting into a short text.
std::string Format(const char* format, double value);

} // namespace ferrolith::displays
