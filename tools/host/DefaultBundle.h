#pragma once
// The bundle a tool uses when none is named: the build tree's, else the user's installed one.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ferrolith::host {

inline std::string DefaultBundlePath(const std::string& buildTreeBundle) {
  if (!buildTreeBundle.empty() && std::filesystem::exists(buildTreeBundle)) return buildTreeBundle;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.vst3/Ferrolith.vst3";
}

} // namespace ferrolith::host
