#pragma once
// Our own interface on the editor view, for tools: renders the editor headless to a PNG file
// instead of opening it in a window.

#include "pluginterfaces/base/funknown.h"

namespace iplug::vst3 {

class IPlugViewSnapshot : public Steinberg::FUnknown {
public:
  // Builds the editor off-screen at the drawing scale (0: the plug-in's own) and writes its
  // picture. Refused while the view is attached to a window.
  virtual Steinberg::tresult PLUGIN_API renderToPNG(const char* utf8Path, float scale) = 0;

  static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IPlugViewSnapshot, 0x6C1E4A0F, 0x3B7D4E52, 0x9A0C8F31, 0x2D5B7E94)

} // namespace iplug::vst3
