#pragma once
// Who the plug-in is to a host: names, four-character codes, version, class identifiers and
// the compatibility text that maps the older plug-in format's identifier to this one.

#include <array>
#include <cstdint>
#include <string>

namespace ferrolith {

namespace identity {

constexpr const char* kPluginName = "Ferrolith";
constexpr const char* kMfrName = "Orvelon";
constexpr const char* kVersionText = "1.1.1";
constexpr int kVersionInt = 1 * 65536 + 1 * 256 + 1;
constexpr const char* kSdkVersionText = "VST 3.7.11";
constexpr const char* kSubCategories = "Fx|Dynamics";
constexpr const char* kBundleID = "com.Orvelon.vst3.Ferrolith";
constexpr const char* kAppGroupID = "group.com.Orvelon.Ferrolith";

constexpr uint32_t FourCC(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
         uint32_t(uint8_t(code[3]));
}
constexpr uint32_t kMfrCode = FourCC("Orvl");
constexpr uint32_t kPluginCode = FourCC("Frlt");

using ClassUID = std::array<uint32_t, 4>;

ClassUID MakeProcessorClassUID();
ClassUID MakeCompatibilityClassUID();
// The identifier the older plug-in format derived from the plug-in's code and name.
ClassUID MakeLegacyClassUID();
// 32 upper-case hexadecimal digits, the words in order, most significant first.
std::string ClassUIDToHex(const ClassUID& uid);
std::string CompatibilityJSON();

} // namespace identity

} // namespace ferrolith
