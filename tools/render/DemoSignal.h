#pragma once
// A stereo test signal the project makes itself: a drum-like loop with a bass line, driven
// hot, so that a render shows what a setting does to peaks and level without any audio file.

#include <vector>

namespace ferrolith::render {

// `seconds` of the loop at `sampleRate`, left and right, with its highest peak at 0 dBFS.
// The same arguments always give the same samples.
std::vector<std::vector<double>> MakeDemoSignal(double sampleRate, double seconds);

} // namespace ferrolith::render
