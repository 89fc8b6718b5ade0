/*
 * Implements the compatibility object: the JSON text goes out in one stream write, and
 * queryInterface gives out this object for either accepted identifier.
 */
#include "CompatibilityObject.h"

namespace iplug::vst3 {

using namespace Steinberg;

tresult PLUGIN_API CompatibilityObject::getCompatibilityJSON(IBStream* stream) {
  if (!stream) return kInvalidArgument;
  int32 written = 0;
  return stream->write(mJson.data(), static_cast<int32>(mJson.size()), &written);
}

tresult PLUGIN_API CompatibilityObject::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, IPluginCompatibility::iid) ||
      FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
    addRef();
    *obj = static_cast<IPluginCompatibility*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API CompatibilityObject::release() {
  // Uses the value the decrement returned, because mRefCount is gone after the delete.
  const uint32 count = --mRefCount;
  if (count == 0) delete this;
  return count;
}

} // namespace iplug::vst3
