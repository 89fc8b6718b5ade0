// The factory as a host sees it: information, classes, the compatibility class, the shared
// factory pointer, and refusal when the plug-in cannot be built.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "BundleFixture.h"
#include "ByteStream.h"
#include "IPluginCompatibility.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace vst3test {

using namespace Steinberg;

// Each string is compared exactly, and the flags are compared as one whole number, so any extra
// bit fails.
TEST_F(BundleTest, FactoryReportsVendorAddressesAndUnicodeFlag) {
  PFactoryInfo info;
  ASSERT_EQ(module->Factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Test Vendor");
  EXPECT_STREQ(info.url, "https://example.org");
  EXPECT_STREQ(info.email, "test@example.org");
  EXPECT_EQ(info.flags, 16);
}

TEST_F(BundleTest, FactoryListsTheAudioModuleAndCompatibilityClasses) {
  const auto classes = module->Classes();
  // Order matters: the audio module class must be index 0 and the compatibility class index 1.
  ASSERT_EQ(classes.size(), 2u);
  const uint8_t moduleId[16] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22,
                                0x54, 0x65, 0x73, 0x74, 0x50, 0x6c, 0x75, 0x67};
  // The class id is compared byte for byte with the expected table.
  EXPECT_EQ(std::memcmp(classes[0].cid, moduleId, 16), 0);
  EXPECT_STREQ(classes[0].category, "Audio Module Class");
  EXPECT_STREQ(classes[1].category, "Plugin Compatibility Class");
  // Every listed class carries the same name, flags, cardinality, categories and versions.
  for (const auto& c : classes) {
    EXPECT_STREQ(c.name, "FerrolithTest");
    EXPECT_EQ(c.classFlags, 2u);
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(c.version, "0.0.1");
    EXPECT_STREQ(c.sdkVersion, "VST 3.7.11");
    EXPECT_STREQ(c.vendor, "");
  }

  IPluginFactory3* factory3 = nullptr;
  // queryInterface adds a reference, which the release below gives back.
  ASSERT_EQ(module->Factory()->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3)), kResultOk);
  PClassInfoW wide;
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(ferrolith::host::ToUtf8(wide.name), "FerrolithTest");
  EXPECT_EQ(ferrolith::host::ToUtf8(wide.sdkVersion), "VST 3.7.11");
  // Index 2 is one past the two classes, so it must be refused.
  EXPECT_EQ(factory3->getClassInfoUnicode(2, &wide), kInvalidArgument);
  factory3->release();
}

TEST_F(BundleTest, CompatibilityObjectWritesItsJsonInOneCall) {
  const auto classes = module->Classes();
  IPluginCompatibility* compat = nullptr;
  // The compatibility class is created by its cid from the list, asking for IPluginCompatibility.
  ASSERT_EQ(module->Factory()->createInstance(classes[1].cid, IPluginCompatibility::iid,
                                              reinterpret_cast<void**>(&compat)),
            kResultOk);
  ferrolith::host::ByteStream stream;
  EXPECT_EQ(compat->getCompatibilityJSON(&stream), kResultOk);
  // The JSON must arrive in a single write call, not in pieces.
  EXPECT_EQ(stream.WriteCalls(), 1);
  // Compared character for character, spacing and commas included.
  EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()),
            R"([{"New": "1111111122222222546573745", "Old" : ["0", ] , }])");
  // A new object starts with one reference, so addRef returns 2 and two releases take it to 0.
  EXPECT_EQ(compat->addRef(), 2u);
  EXPECT_EQ(compat->release(), 1u);
  EXPECT_EQ(compat->release(), 0u);
}

TEST_F(BundleTest, UnknownClassOrInterfaceIsRefused) {
  const TUID unknown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Seeded with a non-null value so the checks prove that a refused createInstance clears the
  // output.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(module->Factory()->createInstance(unknown, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  obj = reinterpret_cast<void*>(1);
  // The class id is valid here and only the interface id is unknown.
  EXPECT_NE(module->Factory()->createInstance(classInfo.cid, unknown, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(BundleTest, GetPluginFactorySharesOneFactoryUntilItsLastReferenceGoes) {
  // Opening the already loaded binary raises its reference count, which keeps it loaded after
  // module.reset below.
  void* handle = dlopen(module->BinaryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
  ASSERT_NE(getFactory, nullptr);

  // The module already holds one reference.
  IPluginFactory* second = getFactory();
  // The same pointer comes back with one more reference, and releasing it returns the count to the
  // module's single reference.
  EXPECT_EQ(second, module->Factory());
  EXPECT_EQ(second->release(), 1u);

  // Dropping the last reference clears the process-wide pointer: the next call builds a new
  // factory that starts with a single reference.
  IPluginFactory* own = getFactory();
  module.reset(); // releases its reference, keeps the library loaded through `handle`
  // With the module gone, this is the last reference, and releasing it to 0 destroys the factory.
  EXPECT_EQ(own->release(), 0u);
  IPluginFactory* fresh = getFactory();
  ASSERT_NE(fresh, nullptr);
  // The rebuilt factory starts at 1, so addRef returns 2.
  EXPECT_EQ(fresh->addRef(), 2u);
  EXPECT_EQ(fresh->release(), 1u);
  EXPECT_EQ(fresh->release(), 0u);
  dlclose(handle);
}

TEST_F(BundleTest, FailedConstructionIsReportedNotThrown) {
  // The plug-in's construction reads this variable. It is unset right after the call so that the
  // following Create succeeds.
  setenv("FERROLITH_TEST_PLUG_FAIL", "1", 1);
  void* obj = reinterpret_cast<void*>(1);
  const tresult result = module->Factory()->createInstance(classInfo.cid, Vst::IComponent::iid, &obj);
  unsetenv("FERROLITH_TEST_PLUG_FAIL");
  EXPECT_EQ(result, kResultFalse);
  EXPECT_EQ(obj, nullptr);
  EXPECT_TRUE(Create()); // the next construction works again
}

// The defined dynamic symbols of a binary, as nm lists them, without the linker's own markers.
std::set<std::string> ExportedSymbols(const std::string& binary) {
  std::set<std::string> symbols;
  // The path is single-quoted for the shell and stderr is discarded. If the pipe cannot be opened,
  // the result is an empty set.
  FILE* pipe = popen(("nm -D --defined-only '" + binary + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string name(line);
    // Keeps the text after the last space. For example, "0000000000001234 T GetPluginFactory\n"
    // becomes "GetPluginFactory\n" before the newline is stripped.
    name = name.substr(name.find_last_of(' ') + 1);
    name.erase(name.find_last_not_of('\n') + 1);
    if (name != "_edata" && name != "_end" && name != "__bss_start") symbols.insert(name);
  }
  pclose(pipe);
  return symbols;
}

TEST(BundleExports, BundlesExportOnlyTheEntryPoints) {
  const std::set<std::string> entryPoints = {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry",
                                             "bundleExit"};
  // The test bundle is always checked; the product bundle is checked only when it has been built.
  EXPECT_EQ(ExportedSymbols(ferrolith::host::BinaryPathOfBundle(FERROLITH_TEST_BUNDLE)), entryPoints);
  const std::string product = ferrolith::host::BinaryPathOfBundle(FERROLITH_PRODUCT_BUNDLE);
  if (std::filesystem::exists(product)) {
    EXPECT_EQ(ExportedSymbols(product), entryPoints);
  }
}

TEST_F(BundleTest, OnlyTheEntryPointsAreExported) {
  void* handle = dlopen(module->BinaryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  // Every entry point must resolve through dlsym, not only appear in the symbol table.
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit"})
    EXPECT_NE(dlsym(handle, name), nullptr) << name;
  // A symbol of the binding and one of the SDK stay hidden.
  EXPECT_EQ(dlsym(handle, "_ZN5iplug4vst315ReadStateStreamEPN9Steinberg8IBStreamEbRNS_10IByteChunkE"), nullptr);
  EXPECT_EQ(dlsym(handle, "_ZN9Steinberg3Vst10IComponent3iidE"), nullptr);
  dlclose(handle);
}

} // namespace vst3test
