// The factory's view of the plug-in: its two classes.

#include "FactoryDescription.h"
#include "PluginIdentity.h"

namespace iplug {

namespace {

constexpr int32_t kFactoryFlagsUnicode = 16;
constexpr uint32_t kSimpleModeSupported = 2;

ClassDescription MakeClass(const identity::ClassUID& uid, const char* category) {
  ClassDescription d;
  d.uidWords = uid;
  d.cardinality = 0x7FFFFFFF;
  d.category = category;
  d.name = identity::kPluginName;
  d.classFlags = kSimpleModeSupported;
  d.subCategories = identity::kSubCategories;
  d.version = identity::kVersionText;
  d.sdkVersion = identity::kSdkVersionText;
  return d;
}

} // namespace

const FactoryDescription& GetFactoryDescription() {
  static const FactoryDescription description = [] {
    FactoryDescription d;
    d.vendor = identity::kMfrName;
    d.url = FERROLITH_VENDOR_URL;
    d.email = FERROLITH_VENDOR_EMAIL;
    d.flags = kFactoryFlagsUnicode;
    d.audioModule = MakeClass(identity::MakeProcessorClassUID(), "Audio Module Class");
    d.compatibility = MakeClass(identity::MakeCompatibilityClassUID(), "Plugin Compatibility Class");
    d.compatibilityJSON = identity::CompatibilityJSON();
    return d;
  }();
  return description;
}

} // namespace iplug
