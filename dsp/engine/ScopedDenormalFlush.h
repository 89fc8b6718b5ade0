#pragma once
// Flushes denormal numbers to zero (FTZ and DAZ) for a scope and restores the caller's mode.
// The processing engine holds one for each block it processes; nothing else in the plug-in
// touches the floating-point mode, so the host's mode is set once per block and given back
// as it was.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>

namespace ferrolith {

class ScopedDenormalFlush {
public:
  ScopedDenormalFlush() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
  ~ScopedDenormalFlush() { _mm_setcsr(mSaved); }
  ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
  ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned mSaved;
};
#else
class ScopedDenormalFlush {};
#endif

} // namespace ferrolith
