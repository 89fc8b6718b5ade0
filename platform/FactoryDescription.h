#pragma once
// What the plug-in tells the format binding about its factory and classes, in plain types.
// The binding registers these classes and calls the create functions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace iplug {

class IPlugVST3;
struct InstanceInfo;

struct ClassDescription {
  std::array<uint32_t, 4> uidWords{}; // the class identifier, most significant byte first per word
  int cardinality = 0x7FFFFFFF;
  std::string category;
  std::string name;
  uint32_t classFlags = 0;
  std::string subCategories;
  std::string vendor; // empty: the factory's vendor applies
  std::string version;
  std::string sdkVersion;
};

struct FactoryDescription {
  std::string vendor;
  std::string url;
  std::string email;
  int32_t flags = 0;
  ClassDescription audioModule;
  ClassDescription compatibility;
  // The JSON text the compatibility class writes.
  std::string compatibilityJSON;
};

// Implemented by the plug-in.
const FactoryDescription& GetFactoryDescription();
// Builds a new instance under the process-wide creation lock; may throw.
IPlugVST3* MakePlugInstance(const InstanceInfo& info);

} // namespace iplug
