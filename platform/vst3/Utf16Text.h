#pragma once
// Conversions between our UTF-8 texts and the UTF-16 strings of the VST3 interfaces.

#include <string>

#include "pluginterfaces/vst/vsttypes.h"

namespace iplug::vst3 {

// Copies `text` into a fixed UTF-16 field of `capacity` units, cut at a whole character,
// always terminated. Malformed UTF-8 bytes become U+FFFD.
void CopyToUtf16(const std::string& text, Steinberg::Vst::TChar* out, size_t capacity);
inline void CopyToString128(const std::string& text, Steinberg::Vst::String128 out) { CopyToUtf16(text, out, 128); }

// Reads a terminated UTF-16 string of at most `maxUnits` units as UTF-8. Unpaired surrogates
// become U+FFFD.
std::string FromUtf16(const Steinberg::Vst::TChar* text, size_t maxUnits = 128);

} // namespace iplug::vst3
