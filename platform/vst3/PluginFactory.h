#pragma once
// The plug-in factory the host gets from GetPluginFactory: the factory information and the two
// classes of the plug-in's FactoryDescription, and the objects it creates. One factory exists
// per process at a time; its process-wide pointer is cleared when its last reference goes.

#include <atomic>

#include "FactoryDescription.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace iplug::vst3 {

class PluginFactory final : public Steinberg::IPluginFactory3 {
public:
  // The process-wide factory: created on first use (reference count 1), else the existing one
  // with a reference added.
  static Steinberg::IPluginFactory* Acquire();

  // IPluginFactory
  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override { return 2; }
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString interfaceId,
                                               void** obj) override;
  // IPluginFactory2
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  // IPluginFactory3
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

private:
  explicit PluginFactory(const FactoryDescription& description) : mDescription(description) {}
  ~PluginFactory();
  const ClassDescription* ClassAt(Steinberg::int32 index) const;

  const FactoryDescription& mDescription;
  Steinberg::uint32 mRefCount = 1; // guarded by the process-wide factory lock
  Steinberg::FUnknown* mHostContext = nullptr;
};

} // namespace iplug::vst3
