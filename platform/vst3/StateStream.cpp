/*
 * Moves stored state bytes between the host's IBStream and an IByteChunk, reading in fixed pieces
 * under a size cap and writing in one call.
 */
#include "StateStream.h"

namespace iplug::vst3 {

bool ReadStateStream(Steinberg::IBStream* stream, bool keepFailedReadsWithData, IByteChunk& out) {
  out.Clear();
  if (!stream) return false;
  uint8_t piece[kStateReadPiece];
  for (;;) {
    Steinberg::int32 got = 0;
    const Steinberg::tresult result = stream->read(piece, kStateReadPiece, &got);
    // A byte count outside 0..piece size means a broken stream, so it is refused.
    if (got < 0 || got > kStateReadPiece) return false;
    if (result != Steinberg::kResultOk && !(keepFailedReadsWithData && got > 0)) break;
    if (got == 0) break;
    // Written as a subtraction so the sum cannot overflow int: a size 100 below the cap plus 128
    // is refused.
    if (out.Size() > kMaxStateBytes - got) return false;
    out.PutBytes(piece, got);
  }
  return true;
}

bool WriteStateStream(Steinberg::IBStream* stream, const IByteChunk& chunk) {
  if (!stream) return false;
  Steinberg::int32 written = 0;
  const Steinberg::tresult result = stream->write(const_cast<uint8_t*>(chunk.GetData()), chunk.Size(), &written);
  return result == Steinberg::kResultOk && written == chunk.Size();
}

} // namespace iplug::vst3
