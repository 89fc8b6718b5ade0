#pragma once
// The host application's name as the plug-in base keeps it: 8-bit text of at most 127
// characters.

#include <string>

#include "pluginterfaces/vst/ivsthostapplication.h"

namespace iplug::vst3 {

// Keeps the low byte of each UTF-16 unit up to the first zero unit, at most 127 of them. A
// unit whose low byte is zero (a non-Latin character) becomes '?' so that it cannot cut the
// name short.
std::string HostNameFromUtf16(const Steinberg::Vst::String128 name);

// Asks the host context for IHostApplication and reads its name (empty when the host gives
// none). False when the context offers no such interface.
bool ReadHostName(Steinberg::FUnknown* context, std::string& name);

} // namespace iplug::vst3
