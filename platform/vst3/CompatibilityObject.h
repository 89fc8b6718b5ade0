#pragma once
// The object of the compatibility class: tells the host which older class identifier the
// plug-in replaces, as a JSON text.

#include <atomic>
#include <string>

#include "IPluginCompatibility.h"

namespace iplug::vst3 {

class CompatibilityObject final : public Steinberg::IPluginCompatibility {
public:
  explicit CompatibilityObject(std::string json) : mJson(std::move(json)) {}

  // Writes the whole text with one write call and passes that call's result on.
  Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  Steinberg::uint32 PLUGIN_API release() override;

private:
  ~CompatibilityObject() = default;

  std::atomic<Steinberg::uint32> mRefCount{1};
  std::string mJson;
};

} // namespace iplug::vst3
