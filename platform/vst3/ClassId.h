#pragma once
// Class identifiers as the factory reports them: four 32-bit words, each stored most
// significant byte first.

#include <array>
#include <cstdint>
#include <string>

#include "pluginterfaces/base/funknown.h"

namespace iplug::vst3 {

inline void ClassIdToTUID(const std::array<uint32_t, 4>& words, Steinberg::TUID out) {
  for (size_t w = 0; w < 4; ++w)
    for (size_t b = 0; b < 4; ++b) out[w * 4 + b] = static_cast<Steinberg::int8>((words[w] >> (24 - 8 * b)) & 0xFF);
}

} // namespace iplug::vst3
