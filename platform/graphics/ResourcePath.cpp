/*
 * Finds the binary holding this function through dladdr, resolves its path and goes two folders
 * up: .../Contents/x86_64-linux/lib.so gives .../Contents/Resources. Any failure gives an empty
 * string.
 */
#include "ResourcePath.h"

#include <dlfcn.h>

#include <filesystem>

namespace iplug::igraphics {

std::string DefaultResourcePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&DefaultResourcePath), &info) || !info.dli_fname) return {};
  std::error_code ec;
  const auto binary = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) return {};
  const auto resources = binary.parent_path().parent_path() / "Resources";
  return std::filesystem::is_directory(resources, ec) ? resources.string() : std::string();
}

} // namespace iplug::igraphics
