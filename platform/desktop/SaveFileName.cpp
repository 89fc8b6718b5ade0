/*
 * Adds the save extension after an exact, case-sensitive test of the file name's ending.
 */
#include "SaveFileName.h"

namespace iplug::desktop {

std::string WithSaveExtension(const std::string& path, const std::string& extension) {
  if (path.empty() || extension.empty() || path.back() == '/') return path;
  const std::string ending = "." + extension;
  const size_t nameStart = path.rfind('/') + 1; // 0 without a slash
  const size_t nameLength = path.size() - nameStart;
  // With "ovs", "/a/x" gives "/a/x.ovs", "/a/x." gives "/a/x.ovs", and "/a/x.OVS" gives
  // "/a/x.OVS.ovs".
  if (nameLength > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0) return path;
  return path.back() == '.' ? path + extension : path + ending;
}

} // namespace iplug::desktop
