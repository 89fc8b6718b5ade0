#pragma once
// Long preparations on a worker thread (the linear-phase crossover's at high factors) spread
// over a few cores. Most of such a preparation is the first write to each page of fresh memory
// and a handful of independent transforms, which all scale with cores. The helpers run on the
// process's preparation threads (PreparationPool.h); at most kWorkHelpers of them work at once in
// the whole process, and never more than the usable cores (UsableCores: affinity mask and CPU
// quota) less two (one for an audio thread that plays on meanwhile, one for the thread that
// asks), so that instances preparing at once (a session loading) never take a whole machine
// from the host's audio threads; a call that finds no helper to spare, or no free thread, runs
// its jobs on its own thread, and with two cores every call does.
//
// May start threads (which allocates): main thread or a worker, never the audio thread.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ferrolith {

inline constexpr int32_t kWorkHelpers = 5;

// Helpers the pool holds with this many usable cores.
int32_t HelperPoolSize(int32_t usableCores);

// For its lifetime, the spread steps of the calling thread (and of the helpers they start) may
// take helpers up to the usable cores less one, the caller's: for a build the host waits for
// while the instance's processing is stopped (an activation), with no audio thread of its own
// to leave a core to.
class AllCoresScope {
public:
  AllCoresScope();
  ~AllCoresScope();
  AllCoresScope(const AllCoresScope&) = delete;
  AllCoresScope& operator=(const AllCoresScope&) = delete;

private:
  bool mPrevious;
};

// Where a step that could be spread runs: on the caller alone (a step the audio thread may take,
// which starts no threads) or on a few cores.
enum class WorkSpread : bool { kCallerOnly, kFewCores };

// `allowed` for a step over at least 65536 points (transforms, loops over bins), where the work
// outweighs starting threads; kCallerOnly for smaller ones.
constexpr WorkSpread SpreadFor(std::size_t points, WorkSpread allowed) {
  return points >= (std::size_t{1} << 16) ? allowed : WorkSpread::kCallerOnly;
}

// Runs job(0) .. job(count - 1), each once, on the caller and the helpers the pool can spare (at
// most one fewer than the jobs), and returns when all have run. Jobs may call RunInParallel
// themselves. A job that throws ends the list (jobs not begun are dropped) and its exception
// reaches the caller after every helper has returned; so does a build's abandonment
// (PreparationStop.h), which the helpers see as their caller does.
void RunOnFewCores(int32_t count, const std::function<void(int32_t)>& job);

// RunOnFewCores, or with kCallerOnly the jobs in turn on the caller (no allocation).
template <typename Job>
void RunInParallel(int32_t count, const Job& job, WorkSpread spread = WorkSpread::kFewCores) {
  if (spread == WorkSpread::kFewCores) {
    RunOnFewCores(count, std::cref(job));
    return;
  }
  for (int32_t i = 0; i < count; ++i) job(i);
}

// Writes a zero to every 4 KiB page of [data, data + bytes), in parallel where the range spans
// several 2 MiB pages, so that the system backs it now. For room that holds nothing yet (its
// bytes change).
void MakeResident(void* data, std::size_t bytes);

} // namespace ferrolith
