#pragma once
// The threads that prepare what the audio thread must not build itself (designs, pages made
// resident, the helpers a long build spreads over) belong to the process, not to the instance:
// one pool, whose first thread starts when an instance is first made ready to play, and which
// grows, up to the usable cores (UsableCores), only when a long run (a design, a build's share)
// begins on its last free thread: another then stands by for work that comes meanwhile (the
// audio thread, which asks for most of it, cannot start one). A session of many instances holds
// no more threads than the machine can run, and instances that prepare nothing, or only quick
// things, add none.
//
// Work comes as tasks (PoolTask). Schedule queues a task from any thread, the audio thread
// included: atomic operations and a wake-up, no lock, no allocation, and no thread started. A
// task runs on one pool thread at a time: scheduled again while it runs, it runs once more after,
// so each task's runs keep their order and never overlap. Withdraw takes a task out for good:
// queued, it never runs; running, Withdraw waits for that run to end (the owner abandons a build
// first, PreparationStop.h, so that is a few milliseconds), never for other tasks. A task that
// waits for tasks of its own (a build waiting for its helpers) works through their jobs itself
// and waits only for those already running, so no task waits for a free thread.
//
// The pool is never destroyed and its threads never end (they are detached): at process exit
// they sleep or unwind an abandoned build, and nothing they use is freed by the exit handlers.
// The plug-in's binary stays mapped once loaded (it is linked with -z nodelete), so a host that
// unloads and loads it again finds the same pool.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ferrolith {

class PreparationPool;

class PoolTask {
public:
  using Body = void (*)(void* context);
  // Runs body(context) on a pool thread each time it is scheduled. Not on the audio thread.
  PoolTask(Body body, void* context);
  PoolTask(const PoolTask&) = delete;
  PoolTask& operator=(const PoolTask&) = delete;

  // Any thread: the task runs soon (once more after a run under way); nothing if withdrawn.
  void Schedule();
  // Not the audio thread: the task never runs again; returns once no run of it is under way.
  // Nothing may schedule it meanwhile. Its owner calls it before the task is destroyed.
  void Withdraw();

private:
  friend class PreparationPool;
  enum State : uint32_t { kIdle, kQueued, kRunning, kRunningAgain, kWithdrawn };

  Body mBody;
  void* mContext;
  PreparationPool& mPool;
  std::atomic<uint32_t> mState{kIdle};
  PoolTask* mIncomingNext = nullptr; // in the pool's stack of tasks just scheduled
  // In the pool's queue (under its lock).
  PoolTask* mPrevious = nullptr;
  PoolTask* mNext = nullptr;
  bool mQueued = false;
};

class PreparationPool {
public:
  // The process's pool, made at the first call and never destroyed.
  static PreparationPool& Process();

  // Main thread or a worker: starts the first thread unless one runs, so that tasks the audio
  // thread schedules later find a thread (it cannot start one).
  void Standby();
  // Not the audio thread: starts threads, within the limit, until `tasks` just scheduled each
  // find one free.
  void StartThreadsFor(int32_t tasks);
  // A task's run about to take long (a design, a build's share), on a pool thread: unless
  // another thread is free, one more starts, within the limit, for work scheduled meanwhile.
  void KeepAThreadFree();
  // Threads started so far (they never end).
  int32_t Threads();

private:
  friend class PoolTask;
  PreparationPool() = default;

  void Post(PoolTask& task);
  // With the lock held: tasks just scheduled join the queue, in the order they were scheduled.
  void TakeIncoming();
  void Append(PoolTask& task);
  void Unlink(PoolTask& task);
  PoolTask* TakeFirst();
  void Finish(PoolTask& task);
  void Withdraw(PoolTask& task);
  // Threads the pool may hold: the usable cores (worked out on the first call).
  static int32_t Limit();
  void StartThreads(int32_t count);
  void Serve();

  std::mutex mLock;
  std::condition_variable mRunEnded;
  std::atomic<PoolTask*> mIncoming{nullptr};
  std::atomic<uint32_t> mWork{0}; // counts tasks scheduled; the idle threads sleep on it
  PoolTask* mFirst = nullptr;
  PoolTask* mLast = nullptr;
  int32_t mThreads = 0;
  int32_t mIdle = 0;
};

} // namespace ferrolith
