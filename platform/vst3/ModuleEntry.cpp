// The entry points a VST3 host looks up in the plug-in binary; nothing else is exported.

#include "PluginFactory.h"

#define FERROLITH_EXPORT extern "C" __attribute__((visibility("default")))

FERROLITH_EXPORT bool ModuleEntry(void* /*sharedLibraryHandle*/) { return true; }
FERROLITH_EXPORT bool ModuleExit() { return true; }
FERROLITH_EXPORT bool bundleEntry(void* /*sharedLibraryHandle*/) { return true; }
FERROLITH_EXPORT bool bundleExit() { return true; }

FERROLITH_EXPORT Steinberg::IPluginFactory* GetPluginFactory() {
  try {
    return iplug::vst3::PluginFactory::Acquire();
  } catch (...) {
    return nullptr;
  }
}
