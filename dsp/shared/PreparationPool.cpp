/*
 * Runs scheduled tasks on detached threads of one process-wide pool. Schedule moves a task from
 * idle to queued with atomics alone, and Post pushes it onto a lock-free stack. A serving thread,
 * under mLock, moves that stack onto a doubly linked queue in scheduling order, takes the first
 * task, marks it running and runs its body without the lock. Finish then sets the task idle or, if
 * it was scheduled during the run, appends it again. mThreads is raised under the lock before a
 * thread starts and lowered if starting fails, so callers at once cannot together start more than
 * Limit.
 */
#include "PreparationPool.h"

#include <algorithm>
#include <pthread.h>
#include <thread>

#include "UsableCores.h"

namespace ferrolith {

PoolTask::PoolTask(Body body, void* context) : mBody(body), mContext(context), mPool(PreparationPool::Process()) {}

void PoolTask::Schedule() {
  uint32_t state = mState.load(std::memory_order_acquire);
  for (;;) {
    if (state == kIdle) {
      // On failure the exchange reloads state, and the loop decides again from the new value.
      if (!mState.compare_exchange_weak(state, kQueued, std::memory_order_acq_rel)) continue;
      mPool.Post(*this);
      return;
    }
    if (state != kRunning) return; // queued already, to run again already, or withdrawn
    // Marking a running task kRunningAgain makes Finish queue it once more instead of setting it
    // idle.
    if (mState.compare_exchange_weak(state, kRunningAgain, std::memory_order_acq_rel)) return;
  }
}

void PoolTask::Withdraw() { mPool.Withdraw(*this); }

PreparationPool& PreparationPool::Process() {
  // Never destroyed: threads that outlive every exit handler keep using it.
  static PreparationPool* const pool = new PreparationPool();
  return *pool;
}

void PreparationPool::Standby() {
  {
    const std::lock_guard lock(mLock);
    // Counted under the lock before starting, so two callers at once start one thread between
    // them.
    if (mThreads > 0) return;
    mThreads = 1;
  }
  try {
    std::thread([this] { Serve(); }).detach();
  } catch (...) {
    const std::lock_guard lock(mLock);
    // Starting failed: the count taken above is given back and the exception reaches the caller.
    --mThreads;
    throw;
  }
}

void PreparationPool::StartThreadsFor(int32_t tasks) {
  int32_t count = 0;
  {
    const std::lock_guard lock(mLock);
    // For example, 3 tasks, 1 idle thread, limit 8 and 4 threads give clamp(2, 0, 4) = 2 new
    // threads; the result is never below zero or past the limit.
    count = std::clamp(tasks - mIdle, 0, Limit() - mThreads);
    mThreads += count;
  }
  StartThreads(count);
}

void PreparationPool::KeepAThreadFree() {
  int32_t count = 0;
  {
    const std::lock_guard lock(mLock);
    TakeIncoming();
    // The calling pool thread is itself running a task and not counted in mIdle, so a thread
    // starts only when no other one waits.
    if (mIdle == 0 && mThreads < Limit()) count = 1;
    mThreads += count;
  }
  StartThreads(count);
}

int32_t PreparationPool::Threads() {
  const std::lock_guard lock(mLock);
  return mThreads;
}

// Lock-free, for the audio thread: a push onto the stack of tasks just scheduled, then a wake-up
// of one idle thread.
void PreparationPool::Post(PoolTask& task) {
  PoolTask* head = mIncoming.load(std::memory_order_relaxed);
  do {
    task.mIncomingNext = head;
  } while (!mIncoming.compare_exchange_weak(head, &task, std::memory_order_release, std::memory_order_relaxed));
  // Bumping mWork changes the value idle threads wait on, so a thread that read it before this
  // push does not sleep through it.
  mWork.fetch_add(1, std::memory_order_release);
  mWork.notify_one();
}

void PreparationPool::TakeIncoming() {
  // The stack holds the newest task on top; it is reversed first so tasks join the queue in the
  // order they were scheduled.
  PoolTask* newestFirst = mIncoming.exchange(nullptr, std::memory_order_acquire);
  PoolTask* oldestFirst = nullptr;
  while (newestFirst != nullptr) {
    PoolTask* const next = newestFirst->mIncomingNext;
    newestFirst->mIncomingNext = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  while (oldestFirst != nullptr) {
    PoolTask* const next = oldestFirst->mIncomingNext;
    oldestFirst->mIncomingNext = nullptr;
    Append(*oldestFirst);
    oldestFirst = next;
  }
}

void PreparationPool::Append(PoolTask& task) {
  task.mPrevious = mLast;
  task.mNext = nullptr;
  (mLast != nullptr ? mLast->mNext : mFirst) = &task;
  mLast = &task;
  // mQueued tells Withdraw whether the task is on the queue yet or only scheduled and still on its
  // way to the stack.
  task.mQueued = true;
}

void PreparationPool::Unlink(PoolTask& task) {
  (task.mPrevious != nullptr ? task.mPrevious->mNext : mFirst) = task.mNext;
  (task.mNext != nullptr ? task.mNext->mPrevious : mLast) = task.mPrevious;
  task.mPrevious = task.mNext = nullptr;
  task.mQueued = false;
}

PoolTask* PreparationPool::TakeFirst() {
  PoolTask* const task = mFirst;
  if (task == nullptr) return nullptr;
  Unlink(*task);
  // A plain store is enough: Schedule leaves a queued task's state alone, and Withdraw changes it
  // only under this lock.
  task->mState.store(PoolTask::kRunning, std::memory_order_release);
  return task;
}

// A task scheduled while it ran goes to the back of the queue, behind other instances' work.
void PreparationPool::Finish(PoolTask& task) {
  {
    const std::lock_guard lock(mLock);
    uint32_t state = PoolTask::kRunning;
    // Failing means the state is kRunningAgain; the task goes to the back of the queue, where this
    // thread's Serve loop finds it next, so no wake-up is needed.
    if (!task.mState.compare_exchange_strong(state, PoolTask::kIdle, std::memory_order_acq_rel)) {
      task.mState.store(PoolTask::kQueued, std::memory_order_release);
      Append(task);
    }
  }
  // Wakes Withdraw calls waiting for this run to end.
  mRunEnded.notify_all();
}

void PreparationPool::Withdraw(PoolTask& task) {
  std::unique_lock lock(mLock);
  for (;;) {
    // Moves any pushed task onto the queue, so a queued task can be unlinked.
    TakeIncoming();
    uint32_t state = task.mState.load(std::memory_order_acquire);
    switch (state) {
      case PoolTask::kWithdrawn: return;
      case PoolTask::kIdle:
        if (task.mState.compare_exchange_strong(state, PoolTask::kWithdrawn, std::memory_order_acq_rel)) return;
        break;
      case PoolTask::kQueued:
        if (task.mQueued) {
          Unlink(task);
          task.mState.store(PoolTask::kWithdrawn, std::memory_order_release);
          return;
        }
        // Scheduled a moment ago and not yet on the stack.
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
        break;
      // For a task in kRunningAgain, Finish requeues it after the wait; the next pass then finds
      // it kQueued and on the queue, and unlinks it.
      default: mRunEnded.wait(lock); break; // a run under way
    }
  }
}

int32_t PreparationPool::Limit() {
  // At least one, even when UsableCores reports none.
  static const int32_t limit = std::max(1, UsableCores());
  return limit;
}

// `count` threads already counted in mThreads; those that cannot start are taken off again.
void PreparationPool::StartThreads(int32_t count) {
  for (int32_t started = 0; started < count; ++started) {
    try {
      std::thread([this] { Serve(); }).detach();
    } catch (...) {
      const std::lock_guard lock(mLock);
      // For example, a count of 3 that fails at the second thread (started 1) gives back 2.
      mThreads -= count - started;
      return;
    }
  }
}

void PreparationPool::Serve() {
  (void)pthread_setname_np(pthread_self(), "ferrolith-prep");
  for (;;) {
    // Read before looking at the queue: a Post that lands after the look changes mWork, so the
    // wait below returns at once instead of missing it.
    const uint32_t seen = mWork.load(std::memory_order_acquire);
    PoolTask* task = nullptr;
    {
      const std::lock_guard lock(mLock);
      TakeIncoming();
      task = TakeFirst();
      // Counted idle while waiting, which StartThreadsFor and KeepAThreadFree read.
      if (task == nullptr) ++mIdle;
    }
    if (task == nullptr) {
      mWork.wait(seen, std::memory_order_acquire);
      const std::lock_guard lock(mLock);
      --mIdle;
      continue;
    }
    task->mBody(task->mContext);
    Finish(*task);
  }
}

} // namespace ferrolith
