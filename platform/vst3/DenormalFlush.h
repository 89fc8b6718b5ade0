#pragma once
// Flushes denormal numbers to zero (FTZ and DAZ) for the scope of one audio block and restores
// the host's floating-point mode afterwards.

#include <xmmintrin.h>

namespace iplug::vst3 {

class DenormalFlush {
public:
  DenormalFlush() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
  ~DenormalFlush() { _mm_setcsr(mSaved); }
  DenormalFlush(const DenormalFlush&) = delete;
  DenormalFlush& operator=(const DenormalFlush&) = delete;

private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned mSaved;
};

} // namespace iplug::vst3
