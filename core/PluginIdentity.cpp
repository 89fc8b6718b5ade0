/*
 * Builds the class identifiers as four 32-bit words: the fixed words plus the manufacturer and
 * plug-in codes, a legacy identifier packed from text, their hex spelling, and the compatibility
 * text that joins the two.
 */
#include "PluginIdentity.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace ferrolith {

namespace identity {

ClassUID MakeProcessorClassUID() { return {0xF2AEE70D, 0x00DE4F4E, kMfrCode, kPluginCode}; }

ClassUID MakeCompatibilityClassUID() { return {0xF2AEE70F, 0x00DE4F4F, kMfrCode, kPluginCode}; }

ClassUID MakeLegacyClassUID() {
  // "VST", the plug-in code, then the first nine characters of the name in lower case.
  uint8_t bytes[16] = {'V', 'S', 'T'};
  // The code's bytes go most significant first, so bytes 3..6 spell the four FourCC characters in
  // order.
  for (int i = 0; i < 4; ++i) bytes[3 + i] = static_cast<uint8_t>(kPluginCode >> (24 - 8 * i));
  const size_t nameLength = std::strlen(kPluginName);
  // Names shorter than nine characters are padded with zero bytes; longer ones are cut.
  for (size_t i = 0; i < 9; ++i)
    bytes[7 + i] = i < nameLength ? static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(kPluginName[i]))) : 0;
  ClassUID uid{};
  // Packs the 16 bytes big-endian, four to a word: word 0 holds 'V', 'S', 'T' and the code's first
  // character.
  for (size_t w = 0; w < 4; ++w)
    uid[w] = (uint32_t(bytes[4 * w]) << 24) | (uint32_t(bytes[4 * w + 1]) << 16) | (uint32_t(bytes[4 * w + 2]) << 8) |
             uint32_t(bytes[4 * w + 3]);
  return uid;
}

std::string ClassUIDToHex(const ClassUID& uid) {
  char text[33];
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", uid[0], uid[1], uid[2], uid[3]);
  return text;
}

std::string CompatibilityJSON() {
  char text[1024];
  std::snprintf(text, sizeof text, R"([{"New": "%s", "Old" : ["%s", ] , }])",
                ClassUIDToHex(MakeProcessorClassUID()).c_str(), ClassUIDToHex(MakeLegacyClassUID()).c_str());
  return text;
}

} // namespace identity

} // namespace ferrolith
