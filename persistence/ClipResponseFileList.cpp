/*
 * Holds the clip files found by the last scan, each with a display name, plus the chosen index,
 * which ChosenPath checks against the current list.
 */
#include "ClipResponseFileList.h"

#include "SafeFile.h"

namespace ferrolith {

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
  for (const std::string& name : VisibleRegularFiles(folder)) {
    // This is a plain substring test, so "a.clp.bak" also passes for "clp".
    if (name.find(extension) == std::string::npos) continue;
    // A slash is added only when the folder lacks one, so "/d/" and "/d" both give "/d/a.clp".
    std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    mEntries.push_back({path, ClipFileDisplayName(path)});
  }
}

std::string ClipResponseFileList::ChosenPath() const {
  if (mChosenIndex < 0 || static_cast<size_t>(mChosenIndex) >= mEntries.size()) return {};
  return mEntries[static_cast<size_t>(mChosenIndex)].path;
}

} // namespace ferrolith
