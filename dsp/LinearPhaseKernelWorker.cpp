/*
 * Runs kernel designs on a background thread for the audio thread. Requests pass through a
 * three-slot exchange in middle_, and the single kernel set passes between the threads through
 * setState_ (worker owns, ready, taken). wake_ counts wake-ups for the worker's wait.
 */
#include "LinearPhaseKernelWorker.h"

LinearPhaseKernelWorker::~LinearPhaseKernelWorker() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  Wake();
  thread_.join();
}

void LinearPhaseKernelWorker::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void LinearPhaseKernelWorker::Wake() {
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_one();
}

void LinearPhaseKernelWorker::Request(const LinearPhaseKernelRequest& request) {
  slots_[static_cast<size_t>(writeSlot_)] = request;
  // The old middle index becomes the next write slot. If the worker never read that slot, the
  // older request in it is simply overwritten next time.
  writeSlot_ = middle_.exchange(writeSlot_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
  Wake();
}

LinearPhaseKernelSet* LinearPhaseKernelWorker::TakeResult() {
  int32_t expected = kReady;
  if (!setState_.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) return nullptr;
  return &set_;
}

void LinearPhaseKernelWorker::ReturnSet() {
  setState_.store(kWorkerOwns, std::memory_order_release);
  Wake();
}

void LinearPhaseKernelWorker::ReclaimSet() {
  for (;;) {
    int32_t state = kReady;
    if (setState_.compare_exchange_strong(state, kWorkerOwns, std::memory_order_acq_rel)) return;
    if (state == kWorkerOwns) return;
    std::this_thread::yield(); // the audio thread swaps kernels: a few pointer exchanges
  }
}

void LinearPhaseKernelWorker::Run() {
  uint32_t seen = 0;
  for (;;) {
    // The wait lasts only while wake_ still equals seen, so a Wake that arrives between two waits
    // is not lost.
    wake_.wait(seen, std::memory_order_acquire);
    // The count is read before the request is, so a request made during a design leaves wake_
    // changed and triggers one more pass.
    seen = wake_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_acquire)) return;
    if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) {
      // Woken by a returned set: its storage is not needed until the next request.
      if (setState_.load(std::memory_order_acquire) == kWorkerOwns) set_.Release();
      continue;
    }
    // The read slot goes back without kFresh, which marks the request as consumed.
    readSlot_ = middle_.exchange(readSlot_, std::memory_order_acq_rel) & ~kFresh;
    const LinearPhaseKernelRequest request = slots_[static_cast<size_t>(readSlot_)];
    // Only a set the audio thread has taken is waited out. A published set that is still ready is
    // taken back and designed over.
    ReclaimSet();
    if (designHook_) designHook_();
    // Kernels swapped out earlier are a finished design of their own settings.
    if (!set_.Matches(request)) set_.Design(request);
    // The release store publishes the finished design to the audio thread's compare-exchange in
    // TakeResult.
    setState_.store(kReady, std::memory_order_release);
    designsFinished_.fetch_add(1, std::memory_order_acq_rel);
  }
}
