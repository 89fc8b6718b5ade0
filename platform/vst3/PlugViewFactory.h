#pragma once
// The editor view the instance hands the host from createView.

#include "IPlugVST3.h"
#include "pluginterfaces/gui/iplugview.h"

namespace iplug::vst3 {

// Builds the editor view for `plug` (reference count 1), or nullptr when there is no editor.
Steinberg::IPlugView* MakePlugView(iplug::IPlugVST3& plug);

// The view calls this from setFrame with the host's frame, and with nullptr when the frame goes:
// while the host context offers no run loop, the instance's idle tick runs on the frame's.
void OnPlugViewFrame(iplug::IPlugVST3& plug, Steinberg::IPlugFrame* frame);

} // namespace iplug::vst3
