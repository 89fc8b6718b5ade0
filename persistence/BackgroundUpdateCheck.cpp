/*
 * Runs one check on its own thread: StartOnce claims the only start with an atomic exchange, the
 * thread stores the result and then raises the finished flag with release order, and Result reads
 * that flag with acquire order before it reads the result.
 */
#include "BackgroundUpdateCheck.h"

#include <utility>

namespace ferrolith {

BackgroundUpdateCheck::~BackgroundUpdateCheck() {
  // The lock keeps the join from overlapping a StartOnce that is still assigning the thread.
  std::lock_guard lock(mThreadMutex);
  if (mThread.joinable()) mThread.join();
}

bool BackgroundUpdateCheck::StartOnce(Check check) {
  if (!check || mStarted.exchange(true, std::memory_order_acq_rel)) return false;
  std::lock_guard lock(mThreadMutex);
  mThread = std::thread([this, check = std::move(check)] {
    mResult.store(check(), std::memory_order_relaxed);
    mFinished.store(true, std::memory_order_release);
  });
  return true;
}

std::optional<UpdateCheckResult> BackgroundUpdateCheck::Result() const {
  if (!mFinished.load(std::memory_order_acquire)) return std::nullopt;
  return mResult.load(std::memory_order_relaxed);
}

BackgroundUpdateCheck& BackgroundUpdateCheck::Process() {
  static BackgroundUpdateCheck check;
  return check;
}

} // namespace ferrolith
