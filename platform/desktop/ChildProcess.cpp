#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace iplug::desktop {

namespace {

constexpr int kPollMs = 40;
constexpr int kGraceMs = 500;

// A program started from a host's thread inherits that thread's blocked signals and the
// signals the host ignores: it gets the defaults, so that it can be ended as any program can.
class SpawnAttributes {
public:
  SpawnAttributes() {
    posix_spawnattr_init(&mAttributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
      sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&mAttributes, &none);
    posix_spawnattr_setsigdefault(&mAttributes, &defaults);
    posix_spawnattr_setflags(&mAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&mAttributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* Get() const { return &mAttributes; }

private:
  posix_spawnattr_t mAttributes{};
};

class SpawnActions {
public:
  SpawnActions() { posix_spawn_file_actions_init(&mActions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&mActions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &mActions; }

private:
  posix_spawn_file_actions_t mActions{};
};

// The exit code once the child has ended; -1 for a signal or a child someone else reaped.
int ExitCodeOf(pid_t pid, bool wait) {
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r == 0) return -2; // still running
    if (errno != EINTR) return -1;
  }
}

void EndChild(pid_t pid) {
  kill(pid, SIGTERM);
  for (int waited = 0; waited < kGraceMs; waited += kPollMs) {
    if (ExitCodeOf(pid, false) != -2) return;
    poll(nullptr, 0, kPollMs);
  }
  kill(pid, SIGKILL);
  ExitCodeOf(pid, true);
}

} // namespace

ProgramRun RunProgramForOutput(const std::vector<std::string>& argv, const std::atomic<bool>& abandon) {
  ProgramRun run;
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return run;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(actions.Get(), pipeFds[1], 1);
  // The host's sockets, files and pipes stay the host's.
  posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const SpawnAttributes attributes;
  const int spawned = posix_spawn(&pid, args[0], actions.Get(), attributes.Get(), args.data(), environ);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return run;
  }
  bool open = true;
  while (open) {
    if (abandon.load()) {
      close(pipeFds[0]);
      EndChild(pid);
      run.status = ProgramRun::Status::Abandoned;
      return run;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
    if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) open = false;
  }
  close(pipeFds[0]);
  // The output is complete; the program ends right after printing it.
  while ((run.exitCode = ExitCodeOf(pid, false)) == -2) {
    if (abandon.load()) {
      EndChild(pid);
      run.status = ProgramRun::Status::Abandoned;
      return run;
    }
    poll(nullptr, 0, kPollMs);
  }
  run.status = ProgramRun::Status::Exited;
  return run;
}

} // namespace iplug::desktop
