// Identifiers of the interfaces that the SDK subset declares but defines nowhere, plus the
// ones we declare ourselves.

#include "IPluginCompatibility.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pslextensions/ipslgainreduction.h"

namespace Steinberg {
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
DEF_CLASS_IID(IPlugViewContentScaleSupport)
DEF_CLASS_IID(IPluginCompatibility)
namespace Linux {
DEF_CLASS_IID(IRunLoop)
DEF_CLASS_IID(IEventHandler)
DEF_CLASS_IID(ITimerHandler)
} // namespace Linux
} // namespace Steinberg

namespace Presonus {
DEF_CLASS_IID(IGainReductionInfo)
} // namespace Presonus
