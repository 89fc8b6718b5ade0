#pragma once
// The interface through which a host asks which older class identifiers a plug-in replaces.
// The SDK subset we build on does not carry it.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg {

class IPluginCompatibility : public FUnknown {
public:
  // Writes the compatibility text (JSON) to the stream.
  virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;
  static const FUID iid;
};

DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

} // namespace Steinberg
