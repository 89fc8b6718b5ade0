/*
 * Keeps one process-wide set of clip values behind a mutex: FillOnce writes only while nothing has
 * filled the store yet, Copy always overwrites it and marks it filled, and Paste hands back a
 * copy.
 */
#include "ClipResponseClipboard.h"

namespace ferrolith {

ClipResponseClipboard& ClipResponseClipboard::Shared() {
  static ClipResponseClipboard clipboard;
  return clipboard;
}

void ClipResponseClipboard::FillOnce(const ClipResponseValues& defaults) {
  std::lock_guard lock(mMutex);
  if (mFilled) return;
  mValues = defaults;
  mFilled = true;
}

void ClipResponseClipboard::Copy(const ClipResponseValues& values) {
  std::lock_guard lock(mMutex);
  mValues = values;
  mFilled = true;
}

ClipResponseValues ClipResponseClipboard::Paste() const {
  std::lock_guard lock(mMutex);
  return mValues;
}

bool ClipResponseClipboard::IsFilled() const {
  std::lock_guard lock(mMutex);
  return mFilled;
}

} // namespace ferrolith
