/*
 * Draws a static background shape and tells the graphics layer whether it covers its whole
 * rectangle.
 */
#include "IVPanelControlOrv.h"

#include "EditorVocabulary.h"
#include "IGraphics.h"

namespace ferrolith::editor {

IVPanelControlOrv::IVPanelControlOrv(const IRECT& bounds, const IColor& fillColor, bool drawFrame_,
                                     const IColor& frameColor_, float cornerRadius_, float frameThickness_)
    : IControl(bounds), fill(fillColor), drawFrame(drawFrame_), cornerRadius(cornerRadius_),
      frameThickness(frameThickness_), frameColor(frameColor_) {
  SetIgnoreMouse(true);
}

void IVPanelControlOrv::Draw(IGraphics& g) {
  const IRECT& r = GetRECT();
  if (cornerRadius > 0.f) g.PathRoundRect(r, cornerRadius);
  else g.PathRect(r);
  // The fill keeps full strength even while the panel is disabled; only the frame fades.
  g.PathFill(fill);
  if (!drawFrame) return;
  if (cornerRadius > 0.f) g.DrawRoundRect(frameColor, r, cornerRadius, GetBlend(), frameThickness);
  else g.DrawRect(frameColor, r, GetBlend(), frameThickness);
}

bool IVPanelControlOrv::IsOpaque() const {
  // Rounded corners leave the rectangle's corners uncovered, and a pattern without stops paints
  // nothing, so neither counts as opaque.
  if (cornerRadius > 0.f || fill.nStops < 1) return false;
  // A solid fill is judged by its first stop only; a gradient needs every one of its stops at
  // alpha 255.
  const int stops = fill.type == IFillPattern::EType::Solid ? 1 : fill.nStops;
  for (int i = 0; i < stops; ++i)
    if (fill.stops[static_cast<size_t>(i)].color.A != 255) return false;
  return true;
}

} // namespace ferrolith::editor
