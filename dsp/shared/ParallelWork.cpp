#include "ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>

#include "PreparationPool.h"
#include "PreparationStop.h"
#include "UsableCores.h"

namespace ferrolith {

namespace {

constexpr std::size_t kPage = 4096;
// Pieces of whole 2 MiB pages, so that no two threads fault the same large page.
constexpr std::size_t kPiece = std::size_t{2} << 20;

std::atomic<int32_t> helpersBusy{0};
thread_local bool allCoresHere = false;

// Takes up to `wanted` helpers from the pool, which holds kWorkHelpers threads but never more
// than the usable cores less two: one for the audio thread that plays on meanwhile, one for the
// caller. Within an AllCoresScope every usable core but the caller's may help.
int32_t TakeHelpers(int32_t wanted) {
  const int32_t cores = UsableCores();
  const int32_t pool = allCoresHere ? cores - 1 : HelperPoolSize(cores);
  const int32_t perCall = allCoresHere ? pool : kWorkHelpers;
  int32_t busy = helpersBusy.load(std::memory_order_relaxed);
  for (;;) {
    const int32_t taken = std::clamp(std::min(wanted, pool - busy), 0, perCall);
    if (taken == 0 || helpersBusy.compare_exchange_weak(busy, busy + taken, std::memory_order_acq_rel)) return taken;
  }
}

} // namespace

int32_t HelperPoolSize(int32_t usableCores) { return std::clamp(usableCores - 2, 0, kWorkHelpers); }

AllCoresScope::AllCoresScope() : mPrevious(allCoresHere) { allCoresHere = true; }

AllCoresScope::~AllCoresScope() { allCoresHere = mPrevious; }

void RunOnFewCores(int32_t count, const std::function<void(int32_t)>& job) {
  if (count <= 0) return;
  const int32_t helpers = TakeHelpers(count - 1);
  // The caller's build may be abandoned: its helpers check the same ticket.
  const PreparationTicket ticket = CurrentPreparationTicket();
  const bool allCores = allCoresHere;
  std::atomic<int32_t> next{0};
  // The first job that throws (an allocation that fails, an abandoned build) ends the list: the
  // jobs not begun are dropped and the exception goes to the caller once every helper is back.
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    for (int32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        ThrowIfPreparationAbandoned();
        job(i);
      } catch (...) {
        const std::lock_guard lock(failureLock);
        if (!failure) failure = std::current_exception();
        next.store(count);
      }
    }
  };
  // The helpers are tasks on the process's preparation threads. One that finds no free thread
  // before the caller has taken the last job never runs: the caller waits only for helpers at
  // work, so a build never waits for a thread that other builds hold.
  auto help = [&] {
    PreparationPool::Process().KeepAThreadFree();
    AdoptPreparationTicket(ticket);
    allCoresHere = allCores; // the pool's threads serve other builds afterwards
    work();
    allCoresHere = false;
    AdoptPreparationTicket({});
  };
  std::deque<PoolTask> tasks;
  try {
    while (static_cast<int32_t>(tasks.size()) < helpers)
      tasks.emplace_back([](void* context) { (*static_cast<decltype(help)*>(context))(); }, &help);
    for (PoolTask& task : tasks) task.Schedule();
    PreparationPool::Process().StartThreadsFor(static_cast<int32_t>(tasks.size()));
  } catch (const std::exception&) {
    // Fewer helpers: the jobs are shared among those scheduled.
  }
  work();
  for (PoolTask& task : tasks) task.Withdraw();
  helpersBusy.fetch_sub(helpers, std::memory_order_acq_rel);
  if (failure) std::rethrow_exception(failure);
}

void MakeResident(void* data, std::size_t bytes) {
  auto* begin = static_cast<unsigned char*>(data);
  if (begin == nullptr || bytes == 0) return;
  const auto touch = [](unsigned char* from, unsigned char* to) {
    for (unsigned char* p = from; p < to; p += kPage) *p = 0;
    to[-1] = 0; // the last page, where the steps from an unaligned start miss it
  };
  const auto pieces = static_cast<int32_t>((bytes + kPiece - 1) / kPiece);
  if (pieces < 2) {
    touch(begin, begin + bytes);
    return;
  }
  // Piece boundaries on whole large pages of the address space.
  const auto address = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t firstBoundary = (address + kPiece - 1) & ~(kPiece - 1);
  RunInParallel(pieces + 1, [&](int32_t piece) {
    const std::uintptr_t from = piece == 0 ? address : firstBoundary + (static_cast<std::size_t>(piece) - 1) * kPiece;
    const std::uintptr_t to = std::min(address + bytes, piece == 0 ? firstBoundary : from + kPiece);
    if (from < to) touch(reinterpret_cast<unsigned char*>(from), reinterpret_cast<unsigned char*>(to));
  });
}

} // namespace ferrolith
