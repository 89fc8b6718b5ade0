#include "DataFolders.h"

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ferrolith {

namespace {

constexpr const char* kDataFolderName = "Ferrolith";
constexpr const char* kVST3FolderName = "VST3";
// Owner may write; everyone else may only read and enter, so no other local user can plant a
// default preset that every instance loads.
constexpr mode_t kFolderMode = 0755;

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  // getpwuid_r needs a caller-sized buffer; the system's suggestion can be -1 (no limit known).
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && IsAbsolute(found->pw_dir))
    return found->pw_dir;
  return {};
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string UserDataFolder() {
  // The XDG rules say a relative value is invalid and must be ignored.
  const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(xdgDataHome)) return xdgDataHome;
  std::string home = HomeFolder();
  if (home.empty()) return {};
  if (home.back() != '/') home += '/';
  return home + ".local/share";
}

bool CreateFolderWithParents(const std::string& path) {
  if (path.empty()) return false;
  // Walk the components left to right, creating each one that is missing. An existing object
  // (even a plain file) is left as it is; creating below it then fails.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    struct stat info {};
    if (!prefix.empty() && stat(prefix.c_str(), &info) != 0) {
      if (mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    }
    if (slash == std::string::npos) break;
  }
  return IsFolder(path);
}

void IMPlugPaths::CreateDataFolders() {
  mDataFolderPath.clear();
  mVST3FolderPath.clear();
  const std::string userData = UserDataFolder();
  if (userData.empty()) return;
  mDataFolderPath = userData + (userData.back() == '/' ? "" : "/") + kDataFolderName;
  mVST3FolderPath = mDataFolderPath + "/" + kVST3FolderName;
  CreateFolderWithParents(mDataFolderPath);
  CreateFolderWithParents(mVST3FolderPath);
}

} // namespace ferrolith
