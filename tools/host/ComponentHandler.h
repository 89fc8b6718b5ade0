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
  enum class Call { kBegin, kPerform, kEnd };
  struct EditCall {
    Call call;
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value; // performEdit only
  };

  std::vector<Steinberg::int32> restartFlags;
  std::vector<Edit> edits;     // the performEdits
  std::vector<EditCall> calls; // begin, perform and end, in order

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override {
    calls.push_back({Call::kBegin, id, 0.0});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override {
    edits.push_back({id, value});
    calls.push_back({Call::kPerform, id, value});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override {
    calls.push_back({Call::kEnd, id, 0.0});
    return Steinberg::kResultOk;
  }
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
