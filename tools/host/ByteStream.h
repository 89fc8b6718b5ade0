#pragma once
// An IBStream over a byte vector, for handing state to a plug-in and taking it back.

#include <atomic>
#include <cstdint>
#include <vector>

#include "pluginterfaces/base/ibstream.h"

namespace ferrolith::host {

class ByteStream : public Steinberg::IBStream {
public:
  ByteStream() = default;
  explicit ByteStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
  virtual ~ByteStream() = default;

  const std::vector<uint8_t>& Bytes() const { return mBytes; }
  int WriteCalls() const { return mWriteCalls; }
  void Rewind() { mPos = 0; }

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  // Lives on the caller's stack or inside its owner: references are not counted.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::vector<uint8_t> mBytes;
  size_t mPos = 0;
  int mWriteCalls = 0;
};

} // namespace ferrolith::host
