#pragma once
// A background worker that builds things the audio thread must not build itself (allocation,
// long designs), so that a change of setting never computes or allocates inside a block. It runs
// as a task on the process's preparation threads (PreparationPool.h), one build at a time and in
// the order asked, and holds no thread of its own: an instance that never asks for anything
// adds no thread.
//
// The audio thread asks with Request; only the newest request matters: one the worker has not
// started on is replaced, and a finished product not yet taken is designed over. The worker
// designs into its one product (allocating as the request needs) and publishes it; the audio
// thread takes it between blocks with TakeResult, swaps what it needs into its own objects and
// hands the product, now holding the old parts, back with ReturnSet. The worker then frees that
// storage unless a newer request waits. RequestAfterHandOver instead lets the build under way
// finish and reach the audio thread before the newer request is designed.
//
// A build can be abandoned (PreparationStop.h): by a request that makes it useless
// (Request(..., true)), by Abandon (a new setup), by the destructor and at process exit. It then
// stops within a few milliseconds and frees what it built, unless a newer request waits, whose
// design reuses the storage. A build that fails (an allocation refused) frees what it built and
// publishes nothing: NewestRequestFailed tells the audio thread, which keeps what it plays.
// Nothing a build throws leaves the worker.
//
// Product needs: Design(const Order&) (the long part; a product it leaves unfinished matches no
// order), Matches(const Order&) (already designed for it) and Release() (frees its storage);
// Order is what a design is for. A product whose designs are quick (a few pages populated) says
// so with `static constexpr bool kQuick = true`: its designs then never have the pool start a
// thread beside them.
//
// Threads: Start and the destructor on the main thread; Request, RequestAfterHandOver, TakeResult, ReturnSet and
// NewestRequestFailed on the audio thread, which never allocates in them (they are atomic
// operations and a wake-up of the worker); AwaitEvent blocks whoever calls it (the audio thread
// only where it may wait); Abandon, WakeWaiters, Events and DesignsFinished from any thread.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <utility>

#include "FutexWait.h"
#include "PreparationPool.h"
#include "PreparationStop.h"

namespace ferrolith {

// A product whose designs are quick (kQuick, true).
template <typename Product>
concept QuickDesigns = Product::kQuick;

template <typename Product, typename Order>
class DesignWorker {
public:
  DesignWorker() = default;
  // Returns once no build runs for it: a build under way is abandoned (a few milliseconds); one
  // queued behind other instances' work never starts.
  ~DesignWorker() {
    mStop.store(true, std::memory_order_release);
    RaiseAbandonedThrough(std::numeric_limits<uint64_t>::max()); // a running build stops too
    mTask.Withdraw();
  }
  DesignWorker(const DesignWorker&) = delete;
  DesignWorker& operator=(const DesignWorker&) = delete;

  // Makes sure the preparation threads can serve the requests that come later (the audio thread
  // cannot start a thread): starts the process's first one unless one runs. Main thread.
  void Start() { PreparationPool::Process().Standby(); }

  // Audio thread: asks for a design; replaces a request the worker has not taken yet. With
  // `abandonRunning` a build for an earlier request stops unfinished (its product would not
  // serve), so the worker turns to this one at once instead of after it.
  void Request(const Order& request, bool abandonRunning = false) {
    const uint64_t number = mRequestsMade.load(std::memory_order_relaxed) + 1;
    mSlots[static_cast<std::size_t>(mWriteSlot)] = {request, number};
    mRequestsMade.store(number, std::memory_order_release);
    mWriteSlot = mMiddle.exchange(mWriteSlot | kFresh, std::memory_order_acq_rel) & ~kFresh;
    if (abandonRunning) RaiseAbandonedThrough(number - 1);
    Wake();
  }
  // Audio thread: asks for a design after the build for an earlier request: that build runs to
  // its end and its product waits for TakeResult (not designed over, as Request would let it be)
  // before the worker turns to this one. For an asker whose newer requests keep coming, so that
  // something recent still arrives (unless Abandon drops it all).
  void RequestAfterHandOver(const Order& request) {
    RaiseHandOverBefore(mRequestsMade.load(std::memory_order_relaxed) + 1);
    Request(request);
  }
  // Any thread: the build running now, and every request made so far, are dropped unfinished;
  // the worker then waits for the next request. For a new setup, which makes them stale.
  void Abandon() {
    RaiseAbandonedThrough(mRequestsMade.load(std::memory_order_acquire));
    Wake();
  }
  // Audio thread: the newest request's build failed (memory refused); no product comes for it.
  bool NewestRequestFailed() const {
    return mFailedRequest.load(std::memory_order_acquire) == mRequestsMade.load(std::memory_order_relaxed);
  }
  // Audio thread: the finished product, or nullptr. A product taken must be handed back.
  Product* TakeResult() {
    int32_t expected = kReady;
    if (!mState.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) return nullptr;
    return &mProduct;
  }
  void ReturnSet() {
    mState.store(kWorkerOwns, std::memory_order_release);
    Wake();
  }

  // Products published since the start, taken or not; once the count has grown, the next
  // TakeResult finds one. Any thread.
  uint32_t DesignsFinished() const { return mDesignsFinished.load(std::memory_order_acquire); }
  // Counts products published, builds failed and WakeWaiters calls. Any thread.
  uint32_t Events() const { return mEvents.load(std::memory_order_acquire); }
  // Blocks the caller (asleep, leaving the CPU to the worker) until Events() differs from
  // `seen` or `limit` has passed; it may return early, so callers look again.
  void AwaitEvent(uint32_t seen, std::chrono::nanoseconds limit) const { WaitWhileEqual(mEvents, seen, limit); }
  // Any thread: ends an AwaitEvent at once (someone else needs the waiting thread).
  void WakeWaiters() { Signal(); }
  // Runs on the worker thread at the start of each design (tests hold the worker there). Set it
  // before the first request.
  void SetDesignHook(std::function<void()> hook) { mDesignHook = std::move(hook); }

private:
  enum State : int32_t { kWorkerOwns, kReady, kTaken };
  static constexpr int32_t kFresh = 4; // in mMiddle: the slot holds a request not yet read

  struct Slot {
    Order order{};
    uint64_t number = 0;
  };

  void Wake() { mTask.Schedule(); }
  void Signal() {
    mEvents.fetch_add(1, std::memory_order_acq_rel);
    WakeAllWaiting(mEvents);
  }
  static void RaiseTo(std::atomic<uint64_t>& value, uint64_t number) {
    uint64_t now = value.load(std::memory_order_acquire);
    while (now < number && !value.compare_exchange_weak(now, number, std::memory_order_acq_rel)) {
    }
  }
  void RaiseAbandonedThrough(uint64_t number) { RaiseTo(mAbandonedThrough, number); }
  void RaiseHandOverBefore(uint64_t number) { RaiseTo(mHandOverBefore, number); }

  // Worker: its finished product is to reach the audio thread before a newer design reuses it
  // (ReturnSet wakes the worker once it has).
  bool ProductAwaitsHandOver() const {
    return mState.load(std::memory_order_acquire) == kReady &&
           mReadyNumber < mHandOverBefore.load(std::memory_order_acquire) &&
           mReadyNumber > mAbandonedThrough.load(std::memory_order_acquire);
  }

  // Worker: takes the product back unless the audio thread holds it (then its ReturnSet
  // schedules the worker again, and the request waits meanwhile).
  bool ReclaimProduct() {
    int32_t state = kReady;
    return mState.compare_exchange_strong(state, kWorkerOwns, std::memory_order_acq_rel) || state == kWorkerOwns;
  }

  // Worker, after a build was dropped: its storage serves a request made after the ones
  // abandoned, if one is still to be served; otherwise nothing needs it.
  void ReleaseUnlessANewerRequestWaits() {
    const bool newerWaits =
        !mStop.load(std::memory_order_acquire) &&
        mAbandonedThrough.load(std::memory_order_acquire) < mRequestsMade.load(std::memory_order_acquire);
    if (!newerWaits) mProduct.Release();
  }

  // Worker: designs for the request unless it was abandoned before or while it runs.
  void Build(const Slot& slot) {
    const PreparationTicket ticket{&mAbandonedThrough, slot.number};
    if (ticket.Abandoned()) {
      ReleaseUnlessANewerRequestWaits();
      return;
    }
    try {
      const PreparationScope scope(ticket);
      if constexpr (!QuickDesigns<Product>) PreparationPool::Process().KeepAThreadFree();
      if (mDesignHook) mDesignHook();
      // A product swapped out earlier may be a finished design of this very request.
      if (!mProduct.Matches(slot.order)) mProduct.Design(slot.order);
    } catch (const PreparationAbandoned&) {
      ReleaseUnlessANewerRequestWaits();
      return;
    } catch (const std::exception&) {
      // Memory refused (or threads): what plays goes on, and the asker learns of it.
      mProduct.Release();
      mFailedRequest.store(slot.number, std::memory_order_release);
      Signal();
      return;
    }
    mReadyNumber = slot.number;
    mState.store(kReady, std::memory_order_release);
    mDesignsFinished.fetch_add(1, std::memory_order_acq_rel);
    Signal();
  }

  // Worker: one run of the task, each time it is woken (scheduled again while it runs, it
  // runs once more after).
  void Run() {
    if (mStop.load(std::memory_order_acquire)) return;
    if ((mMiddle.load(std::memory_order_acquire) & kFresh) == 0) {
      // Woken by a returned product: its storage is not needed until the next request.
      if (mState.load(std::memory_order_acquire) == kWorkerOwns) mProduct.Release();
      return;
    }
    if (ProductAwaitsHandOver() || !ReclaimProduct()) return;
    mReadSlot = mMiddle.exchange(mReadSlot, std::memory_order_acq_rel) & ~kFresh;
    Build(mSlots[static_cast<std::size_t>(mReadSlot)]);
  }

  // Requests travel through three slots: the audio thread writes one, the worker reads another,
  // and the third is exchanged between them, so neither ever waits for the other.
  std::array<Slot, 3> mSlots{};
  int32_t mWriteSlot = 0;          // audio thread
  int32_t mReadSlot = 1;           // worker
  std::atomic<int32_t> mMiddle{2}; // slot index, plus kFresh

  Product mProduct;
  std::atomic<int32_t> mState{kWorkerOwns};
  std::atomic<bool> mStop{false};
  std::atomic<uint32_t> mDesignsFinished{0};
  std::atomic<uint32_t> mEvents{0};
  std::atomic<uint64_t> mRequestsMade{0};     // written by the audio thread
  std::atomic<uint64_t> mAbandonedThrough{0}; // requests numbered up to this one are dropped
  std::atomic<uint64_t> mHandOverBefore{0};   // products of earlier requests reach the audio thread
  uint64_t mReadyNumber = 0;                  // worker: the request its published product answers
  std::atomic<uint64_t> mFailedRequest{0};
  std::function<void()> mDesignHook;
  PoolTask mTask{[](void* worker) { static_cast<DesignWorker*>(worker)->Run(); }, this};
};

} // namespace ferrolith
