/*
 * Reads the host's name through IHostApplication on the context and narrows its UTF-16 text to at
 * most kMaxHostNameLength chars.
 */
#include "HostName.h"

#include "IPluginBase.h"

namespace iplug::vst3 {

std::string HostNameFromUtf16(const Steinberg::Vst::String128 name) {
  std::string out;
  for (size_t i = 0; i < 128 && out.size() < IPluginBase::kMaxHostNameLength; ++i) {
    const auto unit = static_cast<char16_t>(name[i]);
    if (unit == 0) break;
    // Keeps only the low byte of each unit; a unit such as 0x0100 becomes '?' so it cannot end the
    // string early.
    const auto low = static_cast<char>(unit & 0xFF);
    out.push_back(low == 0 ? '?' : low);
  }
  return out;
}

bool ReadHostName(Steinberg::FUnknown* context, std::string& name) {
  if (!context) return false;
  Steinberg::Vst::IHostApplication* app = nullptr;
  if (context->queryInterface(Steinberg::Vst::IHostApplication::iid, reinterpret_cast<void**>(&app)) !=
          Steinberg::kResultOk ||
      !app)
    return false;
  Steinberg::Vst::String128 text{};
  const bool ok = app->getName(text) == Steinberg::kResultOk;
  app->release();
  text[127] = 0;
  name = ok ? HostNameFromUtf16(text) : std::string();
  // True means the host interface was found; if getName failed, name is left empty.
  return true;
}

} // namespace iplug::vst3
