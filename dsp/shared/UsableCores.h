#pragma once
// How many CPUs this process may really use: the processors its affinity mask allows
// (`taskset`, a host that pins its threads), or fewer where a control group's CPU quota grants
// less time (containers: cgroup v2 `cpu.max`, v1 `cpu.cfs_quota_us` / `cpu.cfs_period_us`).
// std::thread::hardware_concurrency counts the machine's processors whatever either says.
//
// Reads files (the process's control group): at most once per process, on a worker thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolith {

// CPUs a cgroup v2 `cpu.max` grants ("max 100000" grants no limit; "150000 100000" 1.5 CPUs).
std::optional<double> CpuMaxQuota(std::string_view cpuMax);
// CPUs a cgroup v1 quota and period grant (a quota of -1 grants no limit).
std::optional<double> CfsQuota(std::string_view quotaMicroseconds, std::string_view periodMicroseconds);

// The lowest quota along the process's control group and its ancestors, read below `root`
// (/sys/fs/cgroup), v2 first, then v1's cpu controller; `selfCgroup` is /proc/self/cgroup.
std::optional<double> ControlGroupCpuLimit(const std::string& root, std::string_view selfCgroup);

// The CPUs allowed by the affinity mask, lowered to a quota's whole CPUs (at least one).
int32_t UsableCpuCount(int32_t affinityCpus, std::optional<double> quotaCpus);

// The CPUs the process's affinity mask allows (its main thread's), whichever thread asks.
int32_t ProcessAffinityCpus();

// UsableCpuCount for this process, worked out on the first call.
int32_t UsableCores();

} // namespace ferrolith
