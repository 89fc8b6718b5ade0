#include "ClipResponseFileList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  // Plain byte order: the same on every machine, whatever the locale.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string ClipFileDisplayName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t point = name.rfind('.');
  if (point != std::string::npos) name.resize(point);
  return name;
}

void ClipResponseFileList::Scan(const std::string& folder, const std::string& extension) {
  mEntries.clear();
  if (folder.empty()) return;
  for (const std::string& name : ListFolder(folder)) {
    // Hidden names cover "." and "..", and the temporary files of a save in progress.
    if (name.empty() || name[0] == '.') continue;
    if (name.find(extension) == std::string::npos) continue;
    std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    if (!IsRegularFile(path)) continue;
    mEntries.push_back({path, ClipFileDisplayName(path)});
  }
}

std::string ClipResponseFileList::ChosenPath() const {
  if (mChosenIndex < 0 || static_cast<size_t>(mChosenIndex) >= mEntries.size()) return {};
  return mEntries[static_cast<size_t>(mChosenIndex)].path;
}
