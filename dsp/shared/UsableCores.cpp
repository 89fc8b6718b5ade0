/*
 * Works out how many CPUs the process may use: the count its affinity mask allows, lowered by any
 * cgroup CPU quota. The cgroup part reads /proc/self/cgroup to find the process's group in the v2
 * hierarchy and in v1's cpu controller. It then reads the quota files of that group and of each
 * ancestor, keeping the smallest quota found. Unreadable files and unparsable or non-positive
 * values count as no limit. UsableCores does this once and keeps the result.
 */
#include "UsableCores.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ferrolith {

namespace {

std::optional<double> NumberOf(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // After trimming, "150000\n" parses as 150000; text that is not one whole integer, such as
  // "max", gives nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<double>(value);
}

std::optional<double> Ratio(std::optional<double> quota, std::optional<double> period) {
  // A missing quota, a v1 quota of -1 or a zero period means no limit; 150000 over 100000 gives
  // 1.5.
  if (!quota || !period || *quota <= 0.0 || *period <= 0.0) return std::nullopt;
  return *quota / *period;
}

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream file(path);
  // A missing file gives nothing, and callers skip it.
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::optional<double> Lower(std::optional<double> a, std::optional<double> b) {
  // Nothing only when both are absent; otherwise the tighter of those given.
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The group's path for the v2 hierarchy ("0::/path") or v1's cpu controller ("N:...cpu...:/path").
std::optional<std::string> GroupPath(std::string_view selfCgroup, bool unified) {
  std::istringstream lines{std::string(selfCgroup)};
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
    // Lines read id:controllers:path; a line without two colons is skipped.
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    // v2's line has id 0 and an empty controller list.
    bool matches = unified ? line.compare(0, first, "0") == 0 && controllers.empty() : false;
    if (!unified) {
      std::istringstream names(controllers);
      // A v1 list matches only when it names cpu exactly, so "cpu,cpuacct" matches and "cpuset"
      // does not.
      for (std::string name; std::getline(names, name, ',');) matches = matches || name == "cpu";
    }
    // Everything after the second colon is the path, colons included.
    if (matches) return line.substr(second + 1);
  }
  return std::nullopt;
}

// The path and each of its ancestors up to the hierarchy's root: a parent's limit binds too.
std::vector<std::string> GroupAndAncestors(std::string path) {
  // Trace: "/a/b" gives "/a/b", "/a" and the empty string (the hierarchy's root); "/" gives the
  // empty string alone.
  std::vector<std::string> paths;
  while (!path.empty() && path.back() == '/') path.pop_back();
  for (;;) {
    paths.push_back(path);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.empty()) break;
    path.erase(slash);
  }
  return paths;
}

} // namespace

std::optional<double> CpuMaxQuota(std::string_view cpuMax) {
  const size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  return Ratio(NumberOf(cpuMax.substr(0, space)), NumberOf(cpuMax.substr(space + 1)));
}

std::optional<double> CfsQuota(std::string_view quotaMicroseconds, std::string_view periodMicroseconds) {
  return Ratio(NumberOf(quotaMicroseconds), NumberOf(periodMicroseconds));
}

std::optional<double> ControlGroupCpuLimit(const std::string& root, std::string_view selfCgroup) {
  std::optional<double> limit;
  if (const auto path = GroupPath(selfCgroup, true)) {
    for (const std::string& group : GroupAndAncestors(*path)) {
      // Each readable cpu.max along the chain may lower the limit; a group reading "max" adds
      // nothing.
      if (const auto text = ReadText(root + group + "/cpu.max")) limit = Lower(limit, CpuMaxQuota(*text));
    }
  }
  if (const auto path = GroupPath(selfCgroup, false)) {
    // Both mount names are tried; a base that does not exist yields no files and changes nothing.
    for (const std::string& base : {root + "/cpu", root + "/cpu,cpuacct"}) {
      for (const std::string& group : GroupAndAncestors(*path)) {
        const auto quota = ReadText(base + group + "/cpu.cfs_quota_us");
        const auto period = ReadText(base + group + "/cpu.cfs_period_us");
        // Both files are needed for a quota; v1 limits join the v2 ones, and the lowest wins.
        if (quota && period) limit = Lower(limit, CfsQuota(*quota, *period));
      }
    }
  }
  return limit;
}

int32_t UsableCpuCount(int32_t affinityCpus, std::optional<double> quotaCpus) {
  int32_t cpus = std::max(affinityCpus, 1);
  // A quota is floored to whole CPUs but never below one: affinity 8 with a quota of 1.5 gives 1,
  // and with 0.5 also 1.
  if (quotaCpus) cpus = std::min(cpus, std::max(1, static_cast<int32_t>(std::floor(*quotaCpus))));
  return cpus;
}

int32_t ProcessAffinityCpus() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // Linux keeps a mask per thread; pid 0 would read the calling thread's, which a host may have
  // pinned to one CPU (an audio thread). The process's own id names its main thread, whose mask
  // is the one the process was started with (`taskset`) or moved to (`taskset -p`).
  if (sched_getaffinity(getpid(), sizeof(mask), &mask) == 0) return CPU_COUNT(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0) return CPU_COUNT(&mask);
  // Last resort; a result of zero is raised to one by UsableCpuCount.
  return static_cast<int32_t>(std::thread::hardware_concurrency());
}

int32_t UsableCores() {
  // A function-local static runs the lambda once, even when threads call at the same time.
  static const int32_t cores = [] {
    const auto self = ReadText("/proc/self/cgroup");
    // If /proc/self/cgroup cannot be read, the affinity mask alone decides.
    return UsableCpuCount(ProcessAffinityCpus(), self ? ControlGroupCpuLimit("/sys/fs/cgroup", *self) : std::nullopt);
  }();
  return cores;
}

} // namespace ferrolith
