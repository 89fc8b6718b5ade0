#pragma once
// The automatic update check on a thread of its own: the check may wait for the network up to
// its time-outs, and neither the editor's opening nor its idle tick may wait with it. It runs at
// most once per object; the process keeps one for all instances.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "UpdateChecker.h"

namespace ferrolith {

class BackgroundUpdateCheck {
public:
  using Check = std::function<UpdateCheckResult()>;

  BackgroundUpdateCheck() = default;
  // Waits for a check that still runs.
  ~BackgroundUpdateCheck();
  BackgroundUpdateCheck(const BackgroundUpdateCheck&) = delete;
  BackgroundUpdateCheck& operator=(const BackgroundUpdateCheck&) = delete;

  // Starts `check` unless a check was started before; returns at once. False when it was.
  bool StartOnce(Check check);
  bool Started() const { return mStarted.load(std::memory_order_acquire); }
  // The outcome once the check has finished; none while it runs or before it started.
  std::optional<UpdateCheckResult> Result() const;

  // The automatic check of the process, shared by all instances.
  static BackgroundUpdateCheck& Process();

private:
  std::atomic<bool> mStarted{false};
  std::atomic<bool> mFinished{false};
  std::atomic<UpdateCheckResult> mResult{UpdateCheckResult::kServiceNotAvailable};
  std::mutex mThreadMutex;
  std::thread mThread;
};

} // namespace ferrolith
