#pragma once
// Keeps the editor's window within the room the desktop gives it, so that its resizing corner
// always stays in reach.

namespace iplug::igraphics {

struct EditorExtent {
  int width = 0, height = 0; // editor points
  float scale = 1.f;         // drawing scale
};

// The room for the editor's window in window units (points times drawing scale). Empty when
// unknown: nothing is then limited.
struct WindowRoom {
  int width = 0, height = 0;
  bool IsKnown() const { return width > 0 && height > 0; }
};

// The largest drawing scale in whole hundredths at which `width` x `height` points fit the room,
// or 0 when not even 0.01 fits.
float LargestFittingScale(int width, int height, const WindowRoom& room);

// `wanted` made to fit the room. A scale that would not fit becomes the largest that does, but
// never less than `floorScale` (the editor cannot shrink further). With `keepScale` (a change of
// size at an unchanged scale) the size is cut to the room instead.
EditorExtent FitToRoom(const EditorExtent& wanted, float floorScale, const WindowRoom& room, bool keepScale);

} // namespace iplug::igraphics
