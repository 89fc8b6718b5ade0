#pragma once
// A VST3 bundle loaded into this process: dlopen, ModuleEntry, GetPluginFactory, and the
// reverse on destruction.

#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace ferrolith::host {

class Vst3Module {
public:
  // `path` is a .vst3 bundle folder or the .so itself. Null with `error` set on failure.
  static std::unique_ptr<Vst3Module> Load(const std::string& path, std::string& error);
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  const std::string& BinaryPath() const { return mBinaryPath; }
  // The second form of the class information of every class, in factory order.
  std::vector<Steinberg::PClassInfo2> Classes() const;
  // The first class of category "Audio Module Class"; false when there is none.
  bool FindAudioModule(Steinberg::PClassInfo2& info) const;

private:
  Vst3Module() = default;

  void* mHandle = nullptr;
  bool mEntered = false;
  Steinberg::IPluginFactory* mFactory = nullptr;
  std::string mBinaryPath;
};

// The path of the binary inside a bundle folder; other paths are returned as they are.
std::string BinaryPathOfBundle(const std::string& path);

} // namespace ferrolith::host
