#include "SafeFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace ferrolith {

namespace {

// New files get the usual rw-r--r--, filtered by the process's umask.
constexpr mode_t kFileMode = 0644;
constexpr int kTempNameAttempts = 100;

std::atomic<unsigned> gTempCounter{0};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Opens a fresh hidden file next to `path`; returns its descriptor and sets `tempPath`.
int OpenTempBeside(const std::string& path, std::string& tempPath) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    tempPath =
        folder + "." + name + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

} // namespace

bool WriteFileReplacing(const std::string& path, std::string_view contents) {
  if (path.empty() || path.back() == '/') return false;
  std::string tempPath;
  const int fd = OpenTempBeside(path, tempPath);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, contents) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  // rename replaces whatever directory entry is at `path`, a symbolic link included, and never
  // leaves a half-written file under the target's name.
  ok = ok && rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tempPath.c_str());
  return ok;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
  // Non-blocking open, so that a pipe under the expected name cannot hang the caller.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= maxBytes) {
    // Read one byte past the limit, so a file that grew since fstat is still caught.
    std::string data(maxBytes + 1, '\0');
    size_t total = 0;
    bool failed = false;
    while (total < data.size()) {
      const ssize_t got = read(fd, data.data() + total, data.size() - total);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      total += static_cast<size_t>(got);
    }
    if (!failed && total <= maxBytes) {
      data.resize(total);
      result = std::move(data);
    }
  }
  close(fd);
  return result;
}

std::vector<std::string> VisibleRegularFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat info {};
    if (stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace ferrolith
