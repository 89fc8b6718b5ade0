#include "DesktopOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "ProgramSearch.h"

namespace iplug::igraphics {

namespace {

bool HasControlCharacters(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// In the forked watcher, which may only call async-signal-safe functions: starts the opener,
// waits for it and writes one byte, its exit code (127 when it could not be started, 128 plus
// the signal that ended it), into `statusFd`.
[[noreturn]] void WatchOpener(char* const argv[], int statusFd) {
  // The host's sockets, files and pipes stay the host's, however long the opener runs.
  if (statusFd > 3) close_range(3, static_cast<unsigned>(statusFd) - 1, 0);
  close_range(static_cast<unsigned>(statusFd) + 1, ~0U, 0);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  // A host that ignores SIGCHLD would have the opener reaped before it could be waited for.
  sigaction(SIGCHLD, &defaults, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr); // the editor may have stopped listening
  const pid_t opener = fork();
  if (opener == 0) {
    sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv);
    _exit(127);
  }
  unsigned char code = 127;
  int status = 0;
  if (opener > 0) {
    pid_t r = 0;
    while ((r = waitpid(opener, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r == opener)
      code = static_cast<unsigned char>(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  while (write(statusFd, &code, 1) < 0 && errno == EINTR) {
  }
  _exit(0);
}

// Starts the opener under a watcher that is not our child (it is re-parented to init, so no
// opener ever lingers as our zombie) and returns the descriptor its status arrives on; -1 when
// nothing could be started.
int StartWatchedOpener(const std::string& opener, const std::string& target) {
  char* const argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(target.c_str()), nullptr};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const pid_t watcher = fork();
    if (watcher == 0) WatchOpener(argv, fds[1]);
    _exit(watcher < 0 ? 1 : 0);
  }
  close(fds[1]);
  int status = 0;
  pid_t r = child;
  while (child > 0 && (r = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  // A host that reaps every child itself may take the first child's status: the pipe still tells.
  const bool started = child > 0 && (r != child || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
  if (!started || fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
    close(fds[0]);
    return -1;
  }
  return fds[0];
}

} // namespace

bool IsOpenableTarget(const std::string& target) {
  if (target.empty() || HasControlCharacters(target)) return false;
  static const std::string kHttps = "https://";
  if (target.compare(0, kHttps.size(), kHttps) == 0)
    return target.size() > kHttps.size() && target.find(' ') == std::string::npos;
  struct stat st {};
  return target[0] == '/' && stat(target.c_str(), &st) == 0;
}

DesktopOpenings::~DesktopOpenings() {
  for (const Followed& f : mFollowed) close(f.statusFd);
}

bool DesktopOpenings::Open(const std::string& target, std::function<void()> onFailure) {
  if (!IsOpenableTarget(target)) return false;
  // Found before forking: the children may only call async-signal-safe functions.
  const std::string opener = desktop::FindProgramOnPath("xdg-open", desktop::ProcessSearchPath());
  if (opener.empty()) return false;
  const int fd = StartWatchedOpener(opener, target);
  if (fd < 0) return false;
  mFollowed.push_back({fd, std::chrono::steady_clock::now(), std::move(onFailure)});
  return true;
}

void DesktopOpenings::Poll() {
  std::vector<std::function<void()>> failures;
  const auto now = std::chrono::steady_clock::now();
  for (auto it = mFollowed.begin(); it != mFollowed.end();) {
    unsigned char code = 0;
    const ssize_t n = read(it->statusFd, &code, 1);
    const bool waiting = n < 0 && (errno == EAGAIN || errno == EINTR);
    if (waiting && now - it->started < kReportWindow) {
      ++it;
      continue;
    }
    // Ended with a failure; or the watcher went without a word, or the window passed: nothing
    // more is learnt.
    if (n == 1 && code != 0 && it->onFailure) failures.push_back(std::move(it->onFailure));
    close(it->statusFd);
    it = mFollowed.erase(it);
  }
  // Run last: a completion may open something again.
  for (const auto& failed : failures) failed();
}

} // namespace iplug::igraphics
