#pragma once
// How a clip-response display evaluates the active stage's curve: output amplitude for an input
// amplitude. The display calls with kind 1 once before a sweep over the whole axis and kind 2
// once after it (both with input 0), and kind 0 for every point; the plug-in binds it to its
// own clip units, never to units the audio thread runs.

#include <functional>

namespace ferrolith::displays {

enum ClipCurveCall { kClipCurvePoint = 0, kClipCurveSweepBegin = 1, kClipCurveSweepEnd = 2 };

using ClipCurveFunc = std::function<float(float x, int callKind)>;

} // namespace ferrolith::displays
