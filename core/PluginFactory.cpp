// The factory's view of the plug-in: its two classes.

#include "FactoryDescription.h"
#include "PluginIdentity.h"

namespace iplug {

namespace {

constexpr int32_t kFactoryFlagsUnicode = 16;
constexpr uint32_t kSimpleModeSupported = 2;

// Both classes share the name, flags, subcategories and version texts; only the identifier and the
// category differ.
ClassDescription MakeClass(const ferrolith::identity::ClassUID& uid, const char* category) {
  ClassDescription d;
  d.uidWords = uid;
  // 0x7FFFFFFF is the largest int32 value.
  d.cardinality = 0x7FFFFFFF;
  d.category = category;
  d.name = ferrolith::identity::kPluginName;
  d.classFlags = kSimpleModeSupported;
  d.subCategories = ferrolith::identity::kSubCategories;
  d.version = ferrolith::identity::kVersionText;
  d.sdkVersion = ferrolith::identity::kSdkVersionText;
  return d;
}

} // namespace

const FactoryDescription& GetFactoryDescription() {
  // The lambda runs once, on the first call, since C++ initialises a function-local static only
  // once even with concurrent callers; later calls return the same object.
  static const FactoryDescription description = [] {
    FactoryDescription d;
    d.vendor = ferrolith::identity::kMfrName;
    d.url = FERROLITH_VENDOR_URL;
    d.email = FERROLITH_VENDOR_EMAIL;
    d.flags = kFactoryFlagsUnicode;
    d.audioModule = MakeClass(ferrolith::identity::MakeProcessorClassUID(), "Audio Module Class");
    d.compatibility = MakeClass(ferrolith::identity::MakeCompatibilityClassUID(), "Plugin Compatibility Class");
    // The compatibility text names the processor class's identifier as replacing the legacy one.
    d.compatibilityJSON = ferrolith::identity::CompatibilityJSON();
    return d;
  }();
  return description;
}

} // namespace iplug
