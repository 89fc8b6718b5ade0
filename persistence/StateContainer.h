#pragma once
// The stored state of an instance: a RIFF-style container, every integer signed 32-bit
// little-endian, offsets from the container's first byte.
//
//    0 "RIFF", container size (bytes from offset 8 to the end of the last chunk), version 1, "OVCM"
//   16 "OVCS", size 8 + n, version 1, n, parameter document (n bytes), pad byte when n is odd
//    P "OVEA", size 8 + m, version 1, m, A/B store document (m bytes), pad byte when m is odd
//
// Preset records use the same container without the OVEA chunk. A host's saved state carries
// the platform's 4-byte bypass value right after the container.
//
// Reading restores everything or nothing: both documents are checked and resolved first and
// only then applied, so a damaged, foreign or truncated container leaves every parameter, the
// preset slot's name and the A/B store as they were. Main thread only.

#include <span>
#include <string_view>

#include "CMABStore.h"
#include "IByteChunk.h"
#include "IPluginBase.h"
#include "IXMLParameters.h"

namespace ferrolith {

namespace StateContainer {

// Returned by the reader for every container that it does not restore, other than one that is
// not there at all.
inline constexpr int kReadFailed = -1;

// Appends a full container of the current parameter values and the A/B store. True when the
// parameter document was written; on false the caller must not store the chunk.
bool SerializeStateChunk(const iplug::IPluginBase& plugin, const CMABStore& abStore, iplug::IByteChunk& chunk);

// Appends a preset record's container: the parameter document with `values` (one per
// parameter, by index) named `presetName`, and no A/B chunk.
void WritePresetRecordState(const iplug::IPluginBase& plugin, std::span<const double> values,
                            std::string_view presetName, iplug::IByteChunk& chunk);

// Where the container at `startPos` says it ends (past its pad byte), read from its header
// alone; kReadFailed when no container starts there or the chunk ends before it does.
int ContainerEnd(const iplug::IByteChunk& chunk, int startPos);

// Reads the container at `startPos` and, when all of it is sound, applies it and returns the
// position just past it (past its pad byte, where the platform's bypass value starts). The
// caller then tells the plug-in that all parameters changed.
// Otherwise nothing changes and the result is not greater than `startPos`: `startPos` itself
// when no container starts there (an empty chunk, no "RIFF"; a negative start comes back as it
// is), kReadFailed for anything else (cut short, other version, sizes that do not fit, a
// document that does not parse, belongs to another plug-in or holds non-finite values).
int UnserializeStateChunk(iplug::IPluginBase& plugin, CMABStore& abStore, const iplug::IByteChunk& chunk, int startPos,
                          const StateReadOptions& options = {});

} // namespace StateContainer

} // namespace ferrolith
