#include "DisplayDrawing.h"

#include <cmath>
#include <cstdio>

namespace ferrolith::displays {

void ClipToRect(IGraphics& g, const IControl& control, const IRECT& r) {
  const IRECT clip = r.Intersect(control.GetRECT());
  // Nothing left to draw in: a clip of one far-away point keeps every later call invisible.
  if (!clip.HasArea()) {
    g.PathClipRegion(IRECT(-2.f, -2.f, -1.f, -1.f));
    return;
  }
  // On whole pixels: a clip with fractional edges makes the drawing layer build and clear a
  // coverage mask on every call, which costs more than most of what a display draws.
  const float s = g.GetDrawScale();
  g.PathClipRegion(IRECT(std::floor(clip.L * s) / s, std::floor(clip.T * s) / s, std::ceil(clip.R * s) / s,
                         std::ceil(clip.B * s) / s));
}

void DrawHorizontalLineInRect(IGraphics& g, const IColor& color, const IRECT& r, float p, float blend,
                              float thickness) {
  const float y = r.B - p * r.H();
  g.DrawLine(color, r.L, y, r.R, y, blend, thickness);
}

void DrawVerticalLineInRect(IGraphics& g, const IColor& color, const IRECT& r, float p, float blend, float thickness) {
  const float x = r.L + p * r.W();
  g.DrawLine(color, x, r.T, x, r.B, blend, thickness);
}

void DrawDottedLine(IGraphics& g, const IColor& color, float x1, float y1, float x2, float y2, float blend,
                    float thickness, float dash) {
  const float length = std::hypot(x2 - x1, y2 - y1);
  if (!(length > 0.f) || !(dash > 0.f)) return;
  const float ux = (x2 - x1) / length, uy = (y2 - y1) / length;
  for (float s = 0.f; s < length; s += 2.f * dash) {
    const float e = std::fmin(s + dash, length);
    g.PathMoveTo(x1 + ux * s, y1 + uy * s);
    g.PathLineTo(x1 + ux * e, y1 + uy * e);
  }
  g.PathStroke(iplug::igraphics::IFillPattern(color), thickness, blend);
}

std::string Format(const char* format, double value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

} // namespace ferrolith::displays
