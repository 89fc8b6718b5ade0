#include "StateSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ferrolith::render {

namespace {

// The stored state starts with a container: "RIFF", its size, version, "OVCM", then the
// parameter chunk "OVCS" with its size, version, document length and the document itself,
// padded to an even length. Whatever follows the parameter chunk is kept as it is.
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kParamChunkAt = 16;
constexpr size_t kParamChunkSizeAt = 20;
constexpr size_t kDocumentLengthAt = 28;
constexpr size_t kDocumentAt = 32;

int32_t ReadInt(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void WriteInt(std::vector<uint8_t>& bytes, size_t at, int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Tagged(const std::vector<uint8_t>& bytes, size_t at, const char* tag) {
  return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// Replaces the value of the parameter `title` in the document; false when it is not there.
bool ReplaceValue(std::string& document, const PlainSetting& setting) {
  const std::string key = "<Param name=\"" + setting.title + "\" val=\"";
  const size_t at = document.find(key);
  if (at == std::string::npos) return false;
  const size_t start = at + key.size();
  const size_t end = document.find('"', start);
  if (end == std::string::npos) return false;
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", setting.value);
  document.replace(start, end - start, text);
  return true;
}

} // namespace

bool ApplyThroughState(const host::HostedPlugin& plugin, const std::vector<PlainSetting>& settings,
                       std::string& error) {
  std::vector<uint8_t> state;
  if (!plugin.GetState(state)) {
    error = "the plug-in did not hand out its state";
    return false;
  }
  if (!Tagged(state, 0, "RIFF") || !Tagged(state, kParamChunkAt, "OVCS") || state.size() < kDocumentAt) {
    error = "the plug-in's state has an unknown layout";
    return false;
  }
  const int32_t length = ReadInt(state, kDocumentLengthAt);
  if (length < 0 || kDocumentAt + static_cast<size_t>(length) > state.size()) {
    error = "the plug-in's state is cut short";
    return false;
  }
  const size_t oldEnd = kDocumentAt + static_cast<size_t>(length) + static_cast<size_t>(length & 1);
  std::string document(state.begin() + kDocumentAt, state.begin() + kDocumentAt + length);
  for (const auto& setting : settings)
    if (!ReplaceValue(document, setting)) {
      error = "the plug-in's state holds no parameter \"" + setting.title + "\"";
      return false;
    }

  // The edited state: the head up to the document, the new document and its pad byte, then
  // everything that followed the old document's pad byte.
  const size_t tailAt = std::min(oldEnd, state.size());
  const size_t newEnd = kDocumentAt + document.size() + document.size() % 2;
  std::vector<uint8_t> edited(newEnd + (state.size() - tailAt), 0);
  std::memcpy(edited.data(), state.data(), kDocumentAt);
  std::memcpy(edited.data() + kDocumentAt, document.data(), document.size());
  std::memcpy(edited.data() + newEnd, state.data() + tailAt, state.size() - tailAt);
  const auto grown = static_cast<int64_t>(newEnd) - static_cast<int64_t>(oldEnd);
  WriteInt(edited, kRiffSizeAt, ReadInt(state, kRiffSizeAt) + grown);
  WriteInt(edited, kParamChunkSizeAt, 8 + static_cast<int64_t>(document.size()));
  WriteInt(edited, kDocumentLengthAt, static_cast<int64_t>(document.size()));
  if (plugin.SetState(edited) != Steinberg::kResultOk) {
    error = "the plug-in refused the edited state";
    return false;
  }
  return true;
}

} // namespace ferrolith::render
