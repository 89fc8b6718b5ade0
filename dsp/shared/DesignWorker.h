#pragma once
// A background thread that builds things the audio thread must not build itself (allocation,
// long designs), so that a change of setting never computes or allocates inside a block.
//
// The audio thread asks with Request; only the newest request matters: one the worker has not
// started on is replaced, and a finished product not yet taken is designed over. The worker
// designs into its one product (allocating as the request needs) and publishes it; the audio
// thread takes it between blocks with TakeResult, swaps what it needs into its own objects and
// hands the product, now holding the old parts, back with ReturnSet. The worker then frees that
// storage unless a newer request waits.
//
// Product needs: Design(const Order&) (the long part), Matches(const Order&) (already
// designed for it) and Release() (frees its storage); Order is what a design is for.
//
// Threads: Start and the destructor on the main thread; Request, TakeResult and ReturnSet on the
// audio thread, which never waits and never allocates in them (they are atomic operations and a
// wake-up of the worker); DesignsFinished from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

namespace ferrolith {

template <typename Product, typename Order>
class DesignWorker {
public:
  DesignWorker() = default;
  ~DesignWorker() {
    if (!mThread.joinable()) return;
    mStop.store(true, std::memory_order_release);
    Wake();
    mThread.join();
  }
  DesignWorker(const DesignWorker&) = delete;
  DesignWorker& operator=(const DesignWorker&) = delete;

  // Starts the thread unless it runs. Main thread.
  void Start() {
    if (!mThread.joinable()) mThread = std::thread([this] { Run(); });
  }

  // Audio thread: asks for a design; replaces a request the worker has not taken yet.
  void Request(const Order& request) {
    mSlots[static_cast<std::size_t>(mWriteSlot)] = request;
    mWriteSlot = mMiddle.exchange(mWriteSlot | kFresh, std::memory_order_acq_rel) & ~kFresh;
    Wake();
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
  // Runs on the worker thread at the start of each design (tests hold the worker there). Set it
  // before the first request.
  void SetDesignHook(std::function<void()> hook) { mDesignHook = std::move(hook); }

private:
  enum State : int32_t { kWorkerOwns, kReady, kTaken };
  static constexpr int32_t kFresh = 4; // in mMiddle: the slot holds a request not yet read

  void Wake() {
    mWake.fetch_add(1, std::memory_order_release);
    mWake.notify_one();
  }

  // Worker: takes the product back from the audio thread unless it is swapping it just now.
  void ReclaimProduct() {
    for (;;) {
      int32_t state = kReady;
      if (mState.compare_exchange_strong(state, kWorkerOwns, std::memory_order_acq_rel)) return;
      if (state == kWorkerOwns) return;
      std::this_thread::yield(); // the audio thread holds it for a few blocks at most
    }
  }

  void Run() {
    uint32_t seen = 0;
    for (;;) {
      mWake.wait(seen, std::memory_order_acquire);
      seen = mWake.load(std::memory_order_acquire);
      if (mStop.load(std::memory_order_acquire)) return;
      if ((mMiddle.load(std::memory_order_acquire) & kFresh) == 0) {
        // Woken by a returned product: its storage is not needed until the next request.
        if (mState.load(std::memory_order_acquire) == kWorkerOwns) mProduct.Release();
        continue;
      }
      mReadSlot = mMiddle.exchange(mReadSlot, std::memory_order_acq_rel) & ~kFresh;
      const Order request = mSlots[static_cast<std::size_t>(mReadSlot)];
      ReclaimProduct();
      if (mDesignHook) mDesignHook();
      // A product swapped out earlier may be a finished design of this very request.
      if (!mProduct.Matches(request)) mProduct.Design(request);
      mState.store(kReady, std::memory_order_release);
      mDesignsFinished.fetch_add(1, std::memory_order_acq_rel);
    }
  }

  // Requests travel through three slots: the audio thread writes one, the worker reads another,
  // and the third is exchanged between them, so neither ever waits for the other.
  std::array<Order, 3> mSlots{};
  int32_t mWriteSlot = 0;          // audio thread
  int32_t mReadSlot = 1;           // worker
  std::atomic<int32_t> mMiddle{2}; // slot index, plus kFresh

  Product mProduct;
  std::atomic<int32_t> mState{kWorkerOwns};
  std::atomic<uint32_t> mWake{0};
  std::atomic<bool> mStop{false};
  std::atomic<uint32_t> mDesignsFinished{0};
  std::function<void()> mDesignHook;
  std::thread mThread;
};

} // namespace ferrolith
