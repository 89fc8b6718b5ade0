/*
 * Finds programs so they can be started by absolute path. FindProgramOnPath splits the list at ':'
 * and returns the first absolute folder that holds an executable regular file of that name.
 */
#include "ProgramSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace iplug::desktop {

std::string FindProgramOnPath(const std::string& name, const std::string& searchPath) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  std::stringstream dirs(searchPath);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::string ProcessSearchPath() {
  const char* path = std::getenv("PATH");
  // A PATH that is set but empty also gets this fallback.
  return path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
}

} // namespace iplug::desktop
