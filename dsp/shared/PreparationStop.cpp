#include "PreparationStop.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ferrolith {

namespace {

thread_local PreparationTicket threadTicket;
// Trivially destructible, so that they outlive every exit handler.
std::atomic<bool> processExiting{false};
std::atomic<int32_t> buildsRunning{0};
const std::atomic<uint64_t> noneAbandoned{0};

// Runs with the other exit handlers, before any static object made after it was registered is
// destroyed.
void AbandonPreparationsAtExit() {
  processExiting.store(true, std::memory_order_release);
  // Each check point is a few milliseconds apart; a build that does not unwind in time (a
  // system that stalls the thread) is not waited for beyond this.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (buildsRunning.load(std::memory_order_acquire) > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Registered as the library is loaded, before its own static objects are made (they are made
// with the default priority or on first use), so that at exit it runs before any of them is
// destroyed, whatever a build reads.
__attribute__((constructor(150))) void RegisterExitHandler() { (void)std::atexit(AbandonPreparationsAtExit); }

} // namespace

PreparationScope::PreparationScope(PreparationTicket ticket) : mPrevious(threadTicket) {
  buildsRunning.fetch_add(1, std::memory_order_acq_rel);
  threadTicket = ticket;
}

PreparationScope::~PreparationScope() {
  threadTicket = mPrevious;
  buildsRunning.fetch_sub(1, std::memory_order_acq_rel);
}

PreparationTicket TicketAbandonedAtExitOnly() { return {&noneAbandoned, 1}; }

PreparationTicket CurrentPreparationTicket() { return threadTicket; }

void AdoptPreparationTicket(PreparationTicket ticket) { threadTicket = ticket; }

bool PreparationAbandonedHere() {
  const PreparationTicket& ticket = threadTicket;
  if (ticket.abandonedThrough == nullptr) return false;
  return ticket.Abandoned() || processExiting.load(std::memory_order_acquire);
}

} // namespace ferrolith
