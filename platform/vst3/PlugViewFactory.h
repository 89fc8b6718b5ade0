#pragma once
// The editor view the instance hands the host from createView.

#include "IPlugVST3.h"
#include "pluginterfaces/gui/iplugview.h"

namespace iplug::vst3 {

// Builds the editor view for `plug` (reference count 1), or nullptr when there is no editor.
Steinberg::IPlugView* MakePlugView(iplug::IPlugVST3& plug);

// The view offers its host frame while it holds one (setFrame, attached) and withdraws it when
// the frame may go (removed, setFrame with another frame or nullptr, the view's release): the
// instance's idle tick may run on the frame's run loop only in between.
void OfferPlugViewFrame(iplug::IPlugVST3& plug, Steinberg::IPlugFrame* frame);
void WithdrawPlugViewFrame(iplug::IPlugVST3& plug, Steinberg::IPlugFrame* frame);

} // namespace iplug::vst3
