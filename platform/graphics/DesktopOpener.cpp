#include "DesktopOpener.h"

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

} // namespace

bool IsOpenableTarget(const std::string& target) {
  if (target.empty() || HasControlCharacters(target)) return false;
  static const std::string kHttps = "https://";
  if (target.compare(0, kHttps.size(), kHttps) == 0)
    return target.size() > kHttps.size() && target.find(' ') == std::string::npos;
  struct stat st {};
  return target[0] == '/' && stat(target.c_str(), &st) == 0;
}

bool OpenWithDesktop(const std::string& target) {
  if (!IsOpenableTarget(target)) return false;
  // Found before forking: the child may only call async-signal-safe functions.
  const std::string opener = desktop::FindProgramOnPath("xdg-open", desktop::ProcessSearchPath());
  if (opener.empty()) return false;
  char* const argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(target.c_str()), nullptr};
  // Fork twice so the opener is re-parented to init and never lingers as our zombie.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const pid_t grandChild = fork();
    if (grandChild == 0) {
      execv(argv[0], argv);
      _exit(127);
    }
    _exit(grandChild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace iplug::igraphics
