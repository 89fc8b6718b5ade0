#pragma once
// A run-loop timer handler that lives inside the object it serves: the host may query and count
// references on it, but its lifetime is its owner's, so counts are not kept.

#include "pluginterfaces/gui/iplugview.h"

namespace iplug::vst3 {

class OwnedTimerHandler : public Steinberg::Linux::ITimerHandler {
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override {
    if (!obj) return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(queryIid, Steinberg::Linux::ITimerHandler::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(queryIid, Steinberg::FUnknown::iid)) {
      *obj = static_cast<Steinberg::Linux::ITimerHandler*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

protected:
  OwnedTimerHandler() = default;
  ~OwnedTimerHandler() = default;
};

} // namespace iplug::vst3
