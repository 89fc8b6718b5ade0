/*
 * Counts one host call for the scope's lifetime, keeping the instance only when EnterHostCall
 * agrees, so the destructor leaves only calls that were entered.
 */
#include "HostCallScope.h"

#include "PlugInstance.h"

namespace iplug::vst3 {

HostCallScope::HostCallScope(PlugInstance& instance, Kind kind)
    : mInstance(instance.EnterHostCall(kind == Kind::kServing, kind == Kind::kProcess) ? &instance : nullptr) {}

HostCallScope::HostCallScope(iplug::IPlugVST3& plug, Kind kind) : mInstance(nullptr) {
  PlugInstance* instance = InstanceOf(plug);
  if (instance && instance->EnterHostCall(kind == Kind::kServing, kind == Kind::kProcess)) mInstance = instance;
}

HostCallScope::~HostCallScope() {
  if (mInstance) mInstance->LeaveHostCall();
}

} // namespace iplug::vst3
