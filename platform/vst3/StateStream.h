#pragma once
// Reading and writing the bytes of a stored state through the host's stream.

#include <cstdint>

#include "IByteChunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace iplug::vst3 {

// Larger stored states are refused: far above anything the plug-in writes, small enough that a
// broken or hostile stream cannot exhaust memory.
constexpr int kMaxStateBytes = 16 * 1024 * 1024;
constexpr int kStateReadPiece = 128;

// Reads the stream to its end in pieces of 128 bytes. A read that reports failure ends the
// reading, unless `keepFailedReadsWithData` is set and the read still delivered bytes (some
// hosts report failure on the last, short piece). False when the stream is missing or holds
// more than kMaxStateBytes.
bool ReadStateStream(Steinberg::IBStream* stream, bool keepFailedReadsWithData, IByteChunk& out);

// Writes all bytes; false when the stream refused or cut them short.
bool WriteStateStream(Steinberg::IBStream* stream, const IByteChunk& chunk);

} // namespace iplug::vst3
