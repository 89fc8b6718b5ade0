#pragma once
// The editor is written in the graphics layer's vocabulary (controls, rectangles, colours, mouse
// events, the editor delegate and its parameters); inside the editor's namespace those names are
// used unqualified.

namespace iplug::igraphics {}

namespace ferrolith::editor {
using namespace iplug;
using namespace iplug::igraphics;
} // namespace ferrolith::editor
