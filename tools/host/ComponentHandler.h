#pragma once
// The host's side of the edit controller: records what the plug-in asks of it.

#include <vector>

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace ferrolith::host {

class ComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
  struct Edit {
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
  };

  std::vector<Steinberg::int32> restartFlags;
  std::vector<Edit> edits;

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID /*id*/) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override {
    edits.push_back({id, value});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID /*id*/) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override {
    restartFlags.push_back(flags);
    return Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override {
    if (!obj) return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(queryIid, IComponentHandler::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
      *obj = static_cast<IComponentHandler*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace ferrolith::host
