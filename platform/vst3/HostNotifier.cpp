#include "HostNotifier.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "PlugInstance.h"

namespace iplug::vst3::host_notifier {

namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable registered;
  std::vector<PlugInstance*> instances;
  bool started = false;
};

// Never destroyed: the thread may still sweep while the process exits.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

void Run(Registry& registry) {
  std::vector<PlugInstance*> held;
  for (;;) {
    {
      std::unique_lock lock(registry.mutex);
      registry.registered.wait(lock, [&] { return !registry.instances.empty(); });
      registry.registered.wait_for(lock, std::chrono::milliseconds(kIntervalMs));
      held.clear();
      for (PlugInstance* instance : registry.instances)
        if (instance->AddRefUnlessDestroyed()) held.push_back(instance);
    }
    // Outside the registry's lock: the host may terminate or release the instance meanwhile.
    for (PlugInstance* instance : held) {
      instance->ServeFromNotifier();
      instance->release();
    }
  }
}

} // namespace

void Register(PlugInstance& instance) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  if (std::find(registry.instances.begin(), registry.instances.end(), &instance) == registry.instances.end())
    registry.instances.push_back(&instance);
  if (!registry.started) {
    try {
      std::thread(Run, std::ref(registry)).detach();
      registry.started = true;
    } catch (const std::system_error&) {
      // No thread to be had now: the next registration tries again; run loops and serving
      // calls still deliver meanwhile.
    }
  }
  registry.registered.notify_one();
}

void Unregister(PlugInstance& instance) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  std::erase(registry.instances, &instance);
}

} // namespace iplug::vst3::host_notifier
