/*
 * Finds the largest scale in hundredths whose rounded window size fits the room, and fits an
 * editor extent by that scale or by cutting its size to the room.
 */
#include "ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {

bool Fits(int points, float scale, int room) { return std::lround(static_cast<float>(points) * scale) <= room; }

} // namespace

float LargestFittingScale(int width, int height, const WindowRoom& room) {
  if (width <= 0 || height <= 0) return 0.f;
  const float ratio = std::min(static_cast<float>(room.width) / static_cast<float>(width),
                               static_cast<float>(room.height) / static_cast<float>(height));
  // The small addition keeps a ratio such as 1.25, held in float just below its value, from
  // flooring to 124.
  int hundredths = static_cast<int>(std::floor(ratio * 100.f + 1e-3f));
  // Rounding of the window's pixels decides, not the ratio.
  while (hundredths > 0) {
    const float scale = static_cast<float>(hundredths) / 100.f;
    // Example: 800 x 600 points in a room of 1000 x 700 give a ratio of 1.1667 and 116 hundredths;
    // 928 x 696 fits, so the result is 1.16.
    if (Fits(width, scale, room.width) && Fits(height, scale, room.height)) return scale;
    --hundredths;
  }
  return 0.f;
}

EditorExtent FitToRoom(const EditorExtent& wanted, float floorScale, const WindowRoom& room, bool keepScale) {
  if (!room.IsKnown()) return wanted;
  EditorExtent fit = wanted;
  if (keepScale) {
    // Guarded against a scale of 0. Example: 1200 x 800 at 1.5 in a room of 1500 x 1000 becomes
    // 1000 x 666.
    const float scale = std::max(wanted.scale, 1e-3f);
    fit.width = std::min(wanted.width, static_cast<int>(std::floor(static_cast<float>(room.width) / scale)));
    fit.height = std::min(wanted.height, static_cast<int>(std::floor(static_cast<float>(room.height) / scale)));
    return fit;
  }
  if (Fits(wanted.width, wanted.scale, room.width) && Fits(wanted.height, wanted.scale, room.height)) return fit;
  // Never above the wanted scale, and held at floorScale even when that does not fit.
  fit.scale = std::min(wanted.scale, std::max(LargestFittingScale(wanted.width, wanted.height, room), floorScale));
  return fit;
}

} // namespace iplug::igraphics
