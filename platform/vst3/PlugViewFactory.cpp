#include "PlugViewFactory.h"

#include "PlugView.h"

namespace iplug::vst3 {

// A plug-in that installed no graphics factory has no editor.
Steinberg::IPlugView* MakePlugView(iplug::IPlugVST3& plug) { return plug.HasEditor() ? new PlugView(plug) : nullptr; }

} // namespace iplug::vst3
