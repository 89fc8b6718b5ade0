#include "PreparationStop.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace ferrolith {

namespace {

thread_local PreparationTicket threadTicket;
// Trivially destructible, so that they outlive every exit handler.
std::atomic<bool> processExiting{false};
std::atomic<int32_t> buildsRunning{0};
std::once_flag exitHandlerRegistered;

// Runs with the other exit handlers, before the static objects registered earlier are destroyed.
void AbandonPreparationsAtExit() {
  processExiting.store(true, std::memory_order_release);
  // Each check point is a few milliseconds apart; a build that does not unwind in time (a
  // system that stalls the thread) is not waited for beyond this.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (buildsRunning.load(std::memory_order_acquire) > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

PreparationScope::PreparationScope(PreparationTicket ticket) : mPrevious(threadTicket) {
  std::call_once(exitHandlerRegistered, [] { (void)std::atexit(AbandonPreparationsAtExit); });
  buildsRunning.fetch_add(1, std::memory_order_acq_rel);
  threadTicket = ticket;
}

PreparationScope::~PreparationScope() {
  threadTicket = mPrevious;
  buildsRunning.fetch_sub(1, std::memory_order_acq_rel);
}

PreparationTicket CurrentPreparationTicket() { return threadTicket; }

void AdoptPreparationTicket(PreparationTicket ticket) { threadTicket = ticket; }

bool PreparationAbandonedHere() {
  const PreparationTicket& ticket = threadTicket;
  if (ticket.abandonedThrough == nullptr) return false;
  return ticket.Abandoned() || processExiting.load(std::memory_order_acquire);
}

} // namespace ferrolith
