#pragma once
// A long preparation on a worker thread (and on the helpers it spreads over) can be abandoned:
// when the instance goes, when what it builds is no longer wanted, and when the process exits.
// The worker opens a PreparationScope around each build; the build's loops (kernel design,
// transforms, making pages resident, sizing) call ThrowIfPreparationAbandoned between steps of a
// few milliseconds, and the exception unwinds the build, freeing what it held, back to the worker.
//
// At process exit a handler marks every preparation abandoned and waits (at most about a second)
// until the running ones have unwound, so that no helper still computes while the exit handlers
// free static objects.
//
// A build the host waits for on its own thread (an activation) opens a scope with a ticket only
// the exit abandons. A thread without a scope (the audio thread) is never stopped: the checks
// cost it a thread-local read.

#include <atomic>
#include <cstdint>
#include <exception>

namespace ferrolith {

// What a build is abandoned by: the worker's count of abandoned requests reaching the build's own
// number (requests are numbered from 1 in the order they were made).
struct PreparationTicket {
  const std::atomic<uint64_t>* abandonedThrough = nullptr;
  uint64_t number = 0;
  bool Abandoned() const {
    return abandonedThrough != nullptr && abandonedThrough->load(std::memory_order_acquire) >= number;
  }
};

// Thrown out of an abandoned build; only the worker that opened the scope catches it.
struct PreparationAbandoned : std::exception {
  const char* what() const noexcept override { return "preparation abandoned"; }
};

// A ticket no request abandons: its build stops only at process exit.
PreparationTicket TicketAbandonedAtExitOnly();

// For the lifetime of the scope, the calling thread's builds are abandoned with `ticket` (or at
// process exit); counted as a running build until it closes. Only a thread that catches
// PreparationAbandoned around it: a worker, or the host's thread in an activation.
class PreparationScope {
public:
  explicit PreparationScope(PreparationTicket ticket);
  ~PreparationScope();
  PreparationScope(const PreparationScope&) = delete;
  PreparationScope& operator=(const PreparationScope&) = delete;

private:
  PreparationTicket mPrevious;
};

// The calling thread's ticket, for helpers that work on its build (ParallelWork hands it on).
PreparationTicket CurrentPreparationTicket();
// Installs a caller's ticket on a helper thread for the helper's one job list; not counted.
void AdoptPreparationTicket(PreparationTicket ticket);

// True on a thread working for a build that was abandoned, or for any build once the process
// exits; always false on threads without a ticket.
bool PreparationAbandonedHere();
inline void ThrowIfPreparationAbandoned() {
  if (PreparationAbandonedHere()) throw PreparationAbandoned();
}

} // namespace ferrolith
