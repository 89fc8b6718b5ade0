#pragma once
// Runs a program given by absolute path and argument vector (never through a shell), reads what
// it prints, and waits for it, giving up when asked to: the program is then ended. Blocks the
// calling thread; meant for a worker thread.

#include <atomic>
#include <string>
#include <vector>

namespace iplug::desktop {

struct ProgramRun {
  enum class Status { NotStarted, Exited, Abandoned };
  Status status = Status::NotStarted;
  // The exit code, or -1 when it ended by a signal or could not be learnt (a host that reaps
  // every child itself takes it first).
  int exitCode = -1;
  std::string output;
};

// `argv[0]` is the program's absolute path. Its standard input is empty, its standard error
// discarded, and no other descriptor of this process reaches it. While it runs, `abandon` is
// looked at every few tens of milliseconds; once set, the program is terminated and reaped.
ProgramRun RunProgramForOutput(const std::vector<std::string>& argv, const std::atomic<bool>& abandon);

} // namespace iplug::desktop
