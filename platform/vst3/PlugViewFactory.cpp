#include "PlugViewFactory.h"

namespace iplug::vst3 {

// No editor is built yet.
Steinberg::IPlugView* MakePlugView(iplug::IPlugVST3& /*plug*/) { return nullptr; }

} // namespace iplug::vst3
