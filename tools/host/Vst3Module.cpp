/*
 * Loads a VST3 binary into the process and unloads it. BinaryPathOfBundle turns a bundle folder
 * into the path of its Linux .so. Load then runs dlopen, ModuleEntry and GetPluginFactory in turn,
 * and the destructor undoes these steps in reverse. Load returns a module only when all three
 * succeed; on failure the partly built module is destroyed, which undoes whatever was done.
 * Classes and FindAudioModule read the factory's class list, using the second form of class
 * information when the factory offers it.
 */
#include "Vst3Module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace ferrolith::host {

using namespace Steinberg;

std::string BinaryPathOfBundle(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path p(path);
  while (!p.empty() && !p.has_filename()) p = p.parent_path(); // a trailing slash
  // For example, "Foo.vst3/" becomes "Foo.vst3" and, if that folder exists, gives
  // "Foo.vst3/Contents/x86_64-linux/Foo.so".
  if (fs::is_directory(p) && p.extension() == ".vst3")
    return (p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so")).string();
  return path;
}

// With FERROLITH_KEEP_BUNDLES_LOADED set, unloading leaves the code mapped. Leak checkers need
// this: the libraries a bundle pulls in keep caches for the life of the process, which look
// lost once those libraries are unmapped with the bundle, and unmapped code has no names.
namespace {
int LoadFlags() {
  // RTLD_NOW makes an unresolved symbol fail dlopen itself rather than a later call; RTLD_LOCAL
  // keeps the bundle's symbols from resolving other libraries.
  const int flags = RTLD_NOW | RTLD_LOCAL;
  return std::getenv("FERROLITH_KEEP_BUNDLES_LOADED") ? flags | RTLD_NODELETE : flags;
}
} // namespace

std::unique_ptr<Vst3Module> Vst3Module::Load(const std::string& path, std::string& error) {
  std::unique_ptr<Vst3Module> module(new Vst3Module);
  module->mBinaryPath = BinaryPathOfBundle(path);
  module->mHandle = dlopen(module->mBinaryPath.c_str(), LoadFlags());
  if (!module->mHandle) {
    // dlerror may return null, hence the fallback text.
    const char* why = dlerror();
    error = "cannot load " + module->mBinaryPath + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  using EntryFunc = bool (*)(void*);
  using FactoryFunc = IPluginFactory* (*)();
  auto entry = reinterpret_cast<EntryFunc>(dlsym(module->mHandle, "ModuleEntry"));
  if (!entry || !entry(module->mHandle)) {
    error = "ModuleEntry is missing or failed in " + module->mBinaryPath;
    return nullptr;
  }
  // Set only after ModuleEntry succeeds, so the destructor calls ModuleExit only for a module that
  // was entered.
  module->mEntered = true;
  auto getFactory = reinterpret_cast<FactoryFunc>(dlsym(module->mHandle, "GetPluginFactory"));
  module->mFactory = getFactory ? getFactory() : nullptr;
  if (!module->mFactory) {
    error = "GetPluginFactory is missing or failed in " + module->mBinaryPath;
    return nullptr;
  }
  return module;
}

Vst3Module::~Vst3Module() {
  // The factory is released before ModuleExit and dlclose, while its code is still mapped.
  if (mFactory) mFactory->release();
  if (mEntered)
    if (auto exitFunc = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"))) exitFunc();
  if (mHandle) dlclose(mHandle);
}

std::vector<PClassInfo2> Vst3Module::Classes() const {
  std::vector<PClassInfo2> classes;
  IPluginFactory2* factory2 = nullptr;
  // A successful query adds a reference, which is released after the loop.
  if (mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) != kResultOk) {
    factory2 = nullptr;
  }
  for (int32 i = 0; i < mFactory->countClasses(); ++i) {
    PClassInfo2 info;
    if (factory2) {
      // A class whose information cannot be read is skipped, so the list may be shorter than
      // countClasses.
      if (factory2->getClassInfo2(i, &info) != kResultOk) continue;
    } else {
      PClassInfo basic;
      if (mFactory->getClassInfo(i, &basic) != kResultOk) continue;
      // Only id, cardinality, category and name are copied; the other fields stay as the default
      // constructor left them.
      std::memcpy(info.cid, basic.cid, sizeof(TUID));
      info.cardinality = basic.cardinality;
      std::memcpy(info.category, basic.category, sizeof(info.category));
      std::memcpy(info.name, basic.name, sizeof(info.name));
    }
    classes.push_back(info);
  }
  if (factory2) factory2->release();
  return classes;
}

bool Vst3Module::FindAudioModule(PClassInfo2& info) const {
  for (const auto& c : Classes())
    if (std::strcmp(c.category, kVstAudioEffectClass) == 0) {
      info = c;
      return true;
    }
  return false;
}

} // namespace ferrolith::host
