#pragma once
// The one clip-response store of the whole process, shared by every plug-in instance in it, so
// that a stage copied in one instance can be pasted in another. It starts out empty; the first
// instance constructed fills it with its defaults, after that only a copy writes it.
//
// Only the main thread uses it in practice; a lock keeps it sound should a host construct
// instances on several threads.

#include <mutex>

#include "ClipResponseSet.h"

namespace ferrolith {

class ClipResponseClipboard {
public:
  static ClipResponseClipboard& Shared();

  // Fills the store with `defaults` unless something filled it before.
  void FillOnce(const ClipResponseValues& defaults);
  void Copy(const ClipResponseValues& values);
  // The stored values; all zero while the store is still empty.
  ClipResponseValues Paste() const;
  bool IsFilled() const;

private:
  mutable std::mutex mMutex;
  ClipResponseValues mValues{};
  bool mFilled = false;
};

} // namespace ferrolith
