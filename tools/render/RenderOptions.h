#pragma once
// The command line of ferrolith-render.

#include <string>
#include <utility>
#include <vector>

namespace ferrolith::render {

struct RenderOptions {
  std::string input;
  std::string output;
  std::vector<std::pair<std::string, std::string>> settings; // parameter title, value text
  bool offline = false;
  int blockSize = 512;
  std::string bundle; // empty: the default bundle
};

// False with `error` set when the arguments are not usable.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);

constexpr const char* kRenderUsage =
  "usage: ferrolith-render IN OUT [--set NAME=VALUE ...] [--offline] [--block N] [--bundle PATH]\n"
  "  NAME is a parameter's title, VALUE a value in its units or one of its display texts.\n";

} // namespace ferrolith::render
