#pragma once
// A background thread that designs linear-phase kernels for the audio thread, so that a change
// of crossover never computes kernels (tens of milliseconds at high factors) inside a block.
//
// The audio thread asks with Request; only the newest request matters: one the worker has not
// started on is replaced, and a finished set not yet taken is designed over. The worker designs
// into its one kernel set (allocating as the factor needs) and publishes it; the audio thread
// takes it between blocks with TakeResult, swaps it into its crossover and hands the set, now
// holding the old kernels, back with ReturnSet. The worker then frees that storage unless a
// newer request waits.
//
// Threads: Start and the destructor on the main thread; Request, TakeResult and ReturnSet on the
// audio thread, which never waits and never allocates in them (they are atomic operations and a
// wake-up of the worker); DesignsFinished from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "LinearPhaseKernels.h"

class LinearPhaseKernelWorker {
public:
  LinearPhaseKernelWorker() = default;
  ~LinearPhaseKernelWorker();
  LinearPhaseKernelWorker(const LinearPhaseKernelWorker&) = delete;
  LinearPhaseKernelWorker& operator=(const LinearPhaseKernelWorker&) = delete;

  // Starts the thread unless it runs. Main thread.
  void Start();

  // Audio thread: asks for kernels; replaces a request the worker has not taken yet.
  void Request(const LinearPhaseKernelRequest& request);
  // Audio thread: the finished set, or nullptr. A set taken must be handed back.
  LinearPhaseKernelSet* TakeResult();
  void ReturnSet();

  // Kernel sets published since the start, taken or not; once the count has grown, the next
  // TakeResult finds a set. Any thread.
  uint32_t DesignsFinished() const { return designsFinished_.load(std::memory_order_acquire); }
  // Runs on the worker thread at the start of each design (tests hold the worker there). Set it
  // before the first request.
  void SetDesignHook(std::function<void()> hook) { designHook_ = std::move(hook); }

private:
  enum SetState : int32_t { kWorkerOwns, kReady, kTaken };
  static constexpr int32_t kFresh = 4; // in middle_: the slot holds a request not yet read

  void Run();
  void Wake();
  // Worker: takes the set back from the audio thread unless it is swapping it just now.
  void ReclaimSet();

  // Requests travel through three slots: the audio thread writes one, the worker reads another,
  // and the third is exchanged between them, so neither ever waits for the other.
  std::array<LinearPhaseKernelRequest, 3> slots_{};
  int32_t writeSlot_ = 0;            // audio thread
  int32_t readSlot_ = 1;             // worker
  std::atomic<int32_t> middle_{2};   // slot index, plus kFresh

  LinearPhaseKernelSet set_;
  std::atomic<int32_t> setState_{kWorkerOwns};
  std::atomic<uint32_t> wake_{0};
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> designsFinished_{0};
  std::function<void()> designHook_;
  std::thread thread_;
};
