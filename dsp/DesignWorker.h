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

template <typename Product, typename Order>
class DesignWorker {
public:
  DesignWorker() = default;
  ~DesignWorker() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    Wake();
    thread_.join();
  }
  DesignWorker(const DesignWorker&) = delete;
  DesignWorker& operator=(const DesignWorker&) = delete;

  // Starts the thread unless it runs. Main thread.
  void Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }

  // Audio thread: asks for a design; replaces a request the worker has not taken yet.
  void Request(const Order& request) {
    slots_[static_cast<std::size_t>(writeSlot_)] = request;
    writeSlot_ = middle_.exchange(writeSlot_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
    Wake();
  }
  // Audio thread: the finished product, or nullptr. A product taken must be handed back.
  Product* TakeResult() {
    int32_t expected = kReady;
    if (!state_.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) return nullptr;
    return &product_;
  }
  void ReturnSet() {
    state_.store(kWorkerOwns, std::memory_order_release);
    Wake();
  }

  // Products published since the start, taken or not; once the count has grown, the next
  // TakeResult finds one. Any thread.
  uint32_t DesignsFinished() const { return designsFinished_.load(std::memory_order_acquire); }
  // Runs on the worker thread at the start of each design (tests hold the worker there). Set it
  // before the first request.
  void SetDesignHook(std::function<void()> hook) { designHook_ = std::move(hook); }

private:
  enum State : int32_t { kWorkerOwns, kReady, kTaken };
  static constexpr int32_t kFresh = 4; // in middle_: the slot holds a request not yet read

  void Wake() {
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
  }

  // Worker: takes the product back from the audio thread unless it is swapping it just now.
  void ReclaimProduct() {
    for (;;) {
      int32_t state = kReady;
      if (state_.compare_exchange_strong(state, kWorkerOwns, std::memory_order_acq_rel)) return;
      if (state == kWorkerOwns) return;
      std::this_thread::yield(); // the audio thread holds it for a few blocks at most
    }
  }

  void Run() {
    uint32_t seen = 0;
    for (;;) {
      wake_.wait(seen, std::memory_order_acquire);
      seen = wake_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_acquire)) return;
      if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) {
        // Woken by a returned product: its storage is not needed until the next request.
        if (state_.load(std::memory_order_acquire) == kWorkerOwns) product_.Release();
        continue;
      }
      readSlot_ = middle_.exchange(readSlot_, std::memory_order_acq_rel) & ~kFresh;
      const Order request = slots_[static_cast<std::size_t>(readSlot_)];
      ReclaimProduct();
      if (designHook_) designHook_();
      // A product swapped out earlier may be a finished design of this very request.
      if (!product_.Matches(request)) product_.Design(request);
      state_.store(kReady, std::memory_order_release);
      designsFinished_.fetch_add(1, std::memory_order_acq_rel);
    }
  }

  // Requests travel through three slots: the audio thread writes one, the worker reads another,
  // and the third is exchanged between them, so neither ever waits for the other.
  std::array<Order, 3> slots_{};
  int32_t writeSlot_ = 0;          // audio thread
  int32_t readSlot_ = 1;           // worker
  std::atomic<int32_t> middle_{2}; // slot index, plus kFresh

  Product product_;
  std::atomic<int32_t> state_{kWorkerOwns};
  std::atomic<uint32_t> wake_{0};
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> designsFinished_{0};
  std::function<void()> designHook_;
  std::thread thread_;
};
