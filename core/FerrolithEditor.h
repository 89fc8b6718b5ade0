#pragma once
// The editor side of the plug-in class: its look, the graphics factory and layout installed in
// the editor delegate, the scale commands and the editor's share of the idle tick. Linked by
// the bundle and the editor tests only; the plug-in class itself sees it through EditorHooks.

#include <memory>

#include "EditorHooks.h"

class Ferrolith;

// Builds the editor side of `plug`; pass it to the Ferrolith constructor.
std::unique_ptr<EditorHooks> MakeFerrolithEditor(Ferrolith& plug);
