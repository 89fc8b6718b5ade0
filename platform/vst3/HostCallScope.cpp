#include "HostCallScope.h"

#include "PlugInstance.h"

namespace iplug::vst3 {

HostCallScope::HostCallScope(PlugInstance& instance, Serves serves)
    : mInstance(instance.EnterHostCall(serves == Serves::kYes) ? &instance : nullptr) {}

HostCallScope::HostCallScope(iplug::IPlugVST3& plug, Serves serves) : mInstance(nullptr) {
  PlugInstance* instance = InstanceOf(plug);
  if (instance && instance->EnterHostCall(serves == Serves::kYes)) mInstance = instance;
}

HostCallScope::~HostCallScope() {
  if (mInstance) mInstance->LeaveHostCall();
}

} // namespace iplug::vst3
