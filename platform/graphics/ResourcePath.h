#pragma once
// Where the editor's fonts and pictures are found: the Resources folder of the bundle that
// holds this code (Ferrolith.vst3/Contents/Resources next to Contents/x86_64-linux/*.so).

#include <string>

namespace iplug::igraphics {

// Empty when this code is not inside a bundle.
std::string DefaultResourcePath();

} // namespace iplug::igraphics
