// The factory's create function: every instance a host creates carries its editor side.

#include <mutex>

#include "FactoryDescription.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"

namespace iplug {

IPlugVST3* MakePlugInstance(const InstanceInfo& info) {
  // Instances are built one at a time, so work done only for the first one runs exactly once.
  static std::recursive_mutex creationMutex;
  std::lock_guard lock(creationMutex);
  return new ferrolith::Ferrolith(info, ferrolith::MakeFerrolithEditor);
}

} // namespace iplug
