/*
 * Writes and reads the container laid out in the header. A writer opens each block with its
 * identifier, a zero size and the version, appends the document, then patches the size and adds
 * any pad byte. The outer container is closed last, so its size covers both inner blocks and their
 * pads. Reader checks every position against the chunk in 64-bit arithmetic, and
 * UnserializeStateChunk runs all checks and staging before its two apply steps.
 */
#include "StateContainer.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "ABStoreDocument.h"
#include "PresetXMLDocument.h"

namespace ferrolith {

namespace StateContainer {

namespace {

constexpr int32_t kVersion = 1;
constexpr int kHeaderBytes = 12; // identifier, size, version

void PutId(iplug::IByteChunk& chunk, const char (&id)[5]) { chunk.PutBytes(id, 4); }

void PatchInt(iplug::IByteChunk& chunk, int pos, int32_t value) {
  std::memcpy(chunk.GetData() + pos, &value, sizeof value);
}

// Sizes count from the version field; an odd size is followed by one pad byte.
void CloseSizedBlock(iplug::IByteChunk& chunk, int sizePos) {
  // The size excludes the pad byte. A 5-byte document gives version 4 + length 4 + 5 = 13, which
  // is odd, so one pad byte follows.
  const int size = chunk.Size() - (sizePos + 4);
  PatchInt(chunk, sizePos, size);
  if (size & 1) chunk.Put<uint8_t>(0);
}

int OpenSizedBlock(iplug::IByteChunk& chunk, const char (&id)[5]) {
  PutId(chunk, id);
  const int sizePos = chunk.Size();
  chunk.Put<int32_t>(0);
  chunk.Put(kVersion);
  return sizePos;
}

// Positions are 64-bit so that stored sizes near the int32 limit cannot wrap.
struct Reader {
  const iplug::IByteChunk& chunk;

  bool HasId(int64_t pos, const char (&id)[5]) const {
    return pos >= 0 && pos + 4 <= chunk.Size() && std::memcmp(chunk.GetData() + pos, id, 4) == 0;
  }
  std::optional<int32_t> Int(int64_t pos) const {
    int32_t value = 0;
    if (pos < 0 || pos + 4 > chunk.Size()) return std::nullopt;
    std::memcpy(&value, chunk.GetData() + pos, sizeof value);
    return value;
  }
  // A chunk of one document at `pos` ending no later than `limit`: "ID", size 8 + n, version 1,
  // n, text. Gives the document text and the position after the chunk and its pad byte.
  struct Block {
    std::string_view text;
    int64_t end = 0;
    bool hasDocument = false;
  };
  std::optional<Block> DocumentBlock(int64_t pos, int64_t limit, const char (&id)[5]) const {
    if (pos + kHeaderBytes > limit || !HasId(pos, id)) return std::nullopt;
    const auto size = Int(pos + 4);
    const auto version = Int(pos + 8);
    if (!size || !version || *version != kVersion || *size < 4) return std::nullopt;
    // In the same 13-byte example, end = pos + 8 + 13 + 1 = pos + 22.
    const int64_t end = pos + 8 + *size + (*size & 1);
    if (end > limit) return std::nullopt;
    if (*size == 4) return Block{{}, end, false}; // the writer produced no document
    const auto length = Int(pos + kHeaderBytes);
    // The length field must account exactly for the size, and the text may be no larger than a
    // document may be.
    if (!length || *length < 0 || static_cast<int64_t>(*length) + 8 != *size ||
        static_cast<size_t>(*length) > PresetXMLDocument::kMaxTextBytes)
      return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(chunk.GetData()) + pos + kHeaderBytes + 4;
    const auto* nul = static_cast<const char*>(std::memchr(bytes, 0, static_cast<size_t>(*length)));
    // The text stops at the first NUL within the stored length.
    const size_t textLength = nul ? static_cast<size_t>(nul - bytes) : static_cast<size_t>(*length);
    return Block{std::string_view(bytes, textLength), end, true};
  }
};

} // namespace

bool SerializeStateChunk(const iplug::IPluginBase& plugin, const CMABStore& abStore, iplug::IByteChunk& chunk) {
  const int containerSizePos = OpenSizedBlock(chunk, "RIFF");
  PutId(chunk, "OVCM");

  const int paramSizePos = OpenSizedBlock(chunk, "OVCS");
  // The block is closed even on failure so the chunk stays well formed; the caller decides whether
  // to keep it.
  const bool wroteParameters = IXMLParameters::WriteStateXML(plugin, chunk);
  CloseSizedBlock(chunk, paramSizePos);

  const int abSizePos = OpenSizedBlock(chunk, "OVEA");
  WriteABStore(abStore, plugin, chunk);
  CloseSizedBlock(chunk, abSizePos);

  CloseSizedBlock(chunk, containerSizePos);
  return wroteParameters;
}

void WritePresetRecordState(const iplug::IPluginBase& plugin, std::span<const double> values,
                            std::string_view presetName, iplug::IByteChunk& chunk) {
  const int containerSizePos = OpenSizedBlock(chunk, "RIFF");
  PutId(chunk, "OVCM");
  const int paramSizePos = OpenSizedBlock(chunk, "OVCS");
  // No OVEA block follows, so the reader finds the container ending at the parameter block's end.
  IXMLParameters::WriteValuesXML(plugin, values, chunk, presetName);
  CloseSizedBlock(chunk, paramSizePos);
  CloseSizedBlock(chunk, containerSizePos);
}

int ContainerEnd(const iplug::IByteChunk& chunk, int startPos) {
  const Reader reader{chunk};
  const int64_t start = startPos;
  // Only the identifier and the size are checked, not the version or the contents.
  if (start < 0 || !reader.HasId(start, "RIFF")) return kReadFailed;
  const auto containerSize = reader.Int(start + 4);
  if (!containerSize || *containerSize < 8) return kReadFailed;
  const int64_t endWithPad = start + 8 + *containerSize + (*containerSize & 1);
  return endWithPad > chunk.Size() ? kReadFailed : static_cast<int>(endWithPad);
}

int UnserializeStateChunk(iplug::IPluginBase& plugin, CMABStore& abStore, const iplug::IByteChunk& chunk, int startPos,
                          const StateReadOptions& options) {
  const Reader reader{chunk};
  const int64_t start = startPos;
  // No container here: startPos comes back unchanged, which callers tell apart from kReadFailed.
  if (start < 0 || !reader.HasId(start, "RIFF")) return startPos;

  const auto containerSize = reader.Int(start + 4);
  const auto version = reader.Int(start + 8);
  if (!containerSize || !version || *version != kVersion || !reader.HasId(start + 12, "OVCM")) return kReadFailed;
  const int64_t containerEnd = start + 8 + *containerSize;
  const int64_t endWithPad = containerEnd + (*containerSize & 1);
  // Below 8, the size cannot hold the version and the form identifier.
  if (*containerSize < 8 || endWithPad > chunk.Size()) return kReadFailed;

  const auto parameterBlock = reader.DocumentBlock(start + 16, containerEnd, "OVCS");
  // Unlike the A/B block, a parameter block without a document fails.
  if (!parameterBlock || !parameterBlock->hasDocument) return kReadFailed;
  auto parameters = IXMLParameters::StageStateXML(plugin, parameterBlock->text, options);
  if (!parameters) return kReadFailed;

  // A preset record ends after its parameter chunk; a full state carries the A/B chunk next.
  std::optional<std::vector<double>> abValues;
  int64_t end = parameterBlock->end;
  // Ending at containerEnd right after the parameter block marks a preset record.
  if (end != containerEnd) {
    const auto abBlock = reader.DocumentBlock(end, containerEnd, "OVEA");
    if (!abBlock) return kReadFailed;
    // An A/B block without a document is accepted and leaves the store as it was.
    if (abBlock->hasDocument) {
      abValues = StageABStore(abStore, plugin, abBlock->text);
      if (!abValues) return kReadFailed;
    }
    end = abBlock->end;
  }
  // Anything after the last block inside the container is refused.
  if (end != containerEnd) return kReadFailed;

  // This is reached only when every block has checked out and both documents have been staged.
  IXMLParameters::ApplyStagedParameters(plugin, *parameters);
  if (abValues) abStore.storedValues = std::move(*abValues);
  return static_cast<int>(endWithPad);
}

} // namespace StateContainer

} // namespace ferrolith
