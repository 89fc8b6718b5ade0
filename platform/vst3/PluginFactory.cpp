/*
 * Serves the host's VST3 plug-in factory. Acquire creates one process-wide instance, and release
 * clears and deletes it; gFactoryLock guards both the pointer and the count. Class queries map
 * index 0 to the audio module and 1 to the compatibility object, fill the shared head, then add
 * per-record fields. createInstance matches the class ID, builds the object, queries the requested
 * interface and then drops its creation reference.
 */
#include "PluginFactory.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "ClassId.h"
#include "CompatibilityObject.h"
#include "IPlugStructs.h"
#include "IPlugVST3.h"
#include "PlugInstance.h"
#include "Utf16Text.h"

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

// Guards gFactory and the factory's mRefCount.
std::mutex gFactoryLock;
PluginFactory* gFactory = nullptr;

template <size_t N>
void CopyText(char8 (&out)[N], const std::string& text) {
  // Text is truncated to N-1 bytes and terminated: N of 64 and 100 characters gives 63 bytes plus
  // 0.
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool SameClass(FIDString cid, const ClassDescription& description) {
  TUID uid;
  ClassIdToTUID(description.uidWords, uid);
  // A null cid never matches; all sizeof(TUID) bytes are compared.
  return cid && std::memcmp(cid, uid, sizeof(TUID)) == 0;
}

// The fields all three class-info records share, on a cleared record.
template <typename Info>
void FillClassHead(const ClassDescription& c, Info& info) {
  // Clearing first leaves every field this code does not set at zero.
  info = Info();
  ClassIdToTUID(c.uidWords, info.cid);
  info.cardinality = c.cardinality;
  CopyText(info.category, c.category);
}

} // namespace

IPluginFactory* PluginFactory::Acquire() {
  std::lock_guard lock(gFactoryLock);
  if (gFactory) {
    // Reusing the existing factory only adds a reference; the new factory's count starts at 1.
    ++gFactory->mRefCount;
  } else {
    gFactory = new PluginFactory(GetFactoryDescription());
  }
  return gFactory;
}

PluginFactory::~PluginFactory() {
  if (mHostContext) mHostContext->release();
}

uint32 PLUGIN_API PluginFactory::addRef() {
  std::lock_guard lock(gFactoryLock);
  return ++mRefCount;
}

uint32 PLUGIN_API PluginFactory::release() {
  uint32 count = 0;
  {
    std::lock_guard lock(gFactoryLock);
    count = --mRefCount;
    // The pointer is cleared under the lock, so a concurrent Acquire builds a new factory instead
    // of reviving this one. The delete happens outside the lock.
    if (count == 0 && gFactory == this) gFactory = nullptr;
  }
  if (count == 0) delete this;
  return count;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, FUnknown::iid) || FUnknownPrivate::iidEqual(queryIid, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(queryIid, IPluginFactory2::iid) ||
      FUnknownPrivate::iidEqual(queryIid, IPluginFactory3::iid)) {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  *info = PFactoryInfo();
  CopyText(info->vendor, mDescription.vendor);
  CopyText(info->url, mDescription.url);
  CopyText(info->email, mDescription.email);
  info->flags = mDescription.flags;
  return kResultOk;
}

const ClassDescription* PluginFactory::ClassAt(int32 index) const {
  if (index == 0) return &mDescription.audioModule;
  if (index == 1) return &mDescription.compatibility;
  // Any other index yields null, which callers report as kInvalidArgument.
  return nullptr;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
  const ClassDescription* c = ClassAt(index);
  if (!c || !info) return kInvalidArgument;
  FillClassHead(*c, *info);
  CopyText(info->name, c->name);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
  const ClassDescription* c = ClassAt(index);
  if (!c || !info) return kInvalidArgument;
  FillClassHead(*c, *info);
  CopyText(info->name, c->name);
  info->classFlags = c->classFlags;
  CopyText(info->subCategories, c->subCategories);
  CopyText(info->vendor, c->vendor);
  CopyText(info->version, c->version);
  CopyText(info->sdkVersion, c->sdkVersion);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  const ClassDescription* c = ClassAt(index);
  if (!c || !info) return kInvalidArgument;
  FillClassHead(*c, *info);
  // Name, vendor and versions become UTF-16; subCategories stays 8-bit in this record too.
  CopyToUtf16(c->name, info->name, PClassInfo::kNameSize);
  info->classFlags = c->classFlags;
  CopyText(info->subCategories, c->subCategories);
  CopyToUtf16(c->vendor, info->vendor, PClassInfo2::kVendorSize);
  CopyToUtf16(c->version, info->version, PClassInfo2::kVersionSize);
  CopyToUtf16(c->sdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* context) {
  // The new context gets its reference before the old one is released, so passing the same context
  // twice keeps it alive.
  if (context) context->addRef();
  if (mHostContext) mHostContext->release();
  mHostContext = context;
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !interfaceId) return kInvalidArgument;
  // Nothing the plug-in throws may unwind into the host: a failed construction is a refusal.
  try {
    FUnknown* created = nullptr;
    if (SameClass(cid, mDescription.audioModule)) {
      std::unique_ptr<iplug::IPlugVST3> plug(MakePlugInstance(iplug::InstanceInfo{}));
      if (!plug) return kResultFalse;
      created = static_cast<Vst::IComponent*>(new PlugInstance(std::move(plug)));
    } else if (SameClass(cid, mDescription.compatibility)) {
      created = new CompatibilityObject(mDescription.compatibilityJSON);
    } else {
      return kResultFalse;
    }
    const tresult result = created->queryInterface(interfaceId, obj);
    // This drops the creation reference; the caller keeps only what queryInterface added.
    created->release();
    // Any failed query is reported as kNoInterface.
    return result == kResultOk ? kResultOk : kNoInterface;
  } catch (...) {
    *obj = nullptr;
    return kResultFalse;
  }
}

} // namespace iplug::vst3
