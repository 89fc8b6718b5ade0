/*
 * Reads and writes share one position over the byte vector. Writes grow the vector as needed,
 * reads stop at its end, and seek may move anywhere at or past zero.
 */
#include "ByteStream.h"

#include <algorithm>
#include <cstring>

namespace ferrolith::host {

using namespace Steinberg;

tresult PLUGIN_API ByteStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytesRead) *numBytesRead = 0;
  if (!buffer || numBytes < 0) return kInvalidArgument;
  // A position past the end counts as zero bytes left. With 10 bytes, position 8 and 5 asked, 2
  // are copied and 2 reported, still with kResultOk.
  const size_t n = std::min(static_cast<size_t>(numBytes), mBytes.size() - std::min(mPos, mBytes.size()));
  if (n > 0) std::memcpy(buffer, mBytes.data() + mPos, n);
  mPos += n;
  if (numBytesRead) *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult PLUGIN_API ByteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  ++mWriteCalls;
  if (numBytesWritten) *numBytesWritten = 0;
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  const auto n = static_cast<size_t>(numBytes);
  // Writing after a seek past the end fills the gap with zero bytes from the resize.
  if (mBytes.size() < mPos + n) mBytes.resize(mPos + n);
  if (n > 0) std::memcpy(mBytes.data() + mPos, buffer, n);
  mPos += n;
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::seek(int64 pos, int32 mode, int64* result) {
  int64 base = 0;
  if (mode == kIBSeekCur) base = static_cast<int64>(mPos);
  else if (mode == kIBSeekEnd) base = static_cast<int64>(mBytes.size());
  else if (mode != kIBSeekSet) return kInvalidArgument;
  // A position before the start is refused and leaves the position as it was.
  if (base + pos < 0) return kResultFalse;
  mPos = static_cast<size_t>(base + pos);
  if (result) *result = static_cast<int64>(mPos);
  return kResultOk;
}

tresult PLUGIN_API ByteStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = static_cast<int64>(mPos);
  return kResultOk;
}

tresult PLUGIN_API ByteStream::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, IBStream::iid) || FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
    *obj = static_cast<IBStream*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

} // namespace ferrolith::host
