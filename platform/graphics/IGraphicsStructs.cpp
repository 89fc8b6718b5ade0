/*
 * Builds a linear-gradient fill from a start point, an end point and a list of colour stops.
 */
#include "IGraphicsStructs.h"

namespace iplug::igraphics {

IFillPattern IFillPattern::CreateLinearGradient(float x1, float y1, float x2, float y2,
                                                std::initializer_list<Stop> colorStops) {
  IFillPattern p;
  p.type = EType::Linear;
  p.x1 = x1;
  p.y1 = y1;
  p.x2 = x2;
  p.y2 = y2;
  p.nStops = 0;
  for (const Stop& s : colorStops) {
    // Stops beyond the sixteenth are dropped without notice.
    if (p.nStops == kMaxStops) break;
    p.stops[static_cast<size_t>(p.nStops++)] = s;
  }
  return p;
}

} // namespace iplug::igraphics
