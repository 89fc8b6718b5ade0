#pragma once
// The command line of ferrolith-render.

#include <string>
#include <utility>
#include <vector>

namespace ferrolith::render {

struct RenderOptions {
  std::string input; // empty with `demo`
  std::string output;
  bool demo = false;  // render the project's own demo signal instead of an input file
  std::string preset; // a factory preset applied before processing; empty: the defaults
  std::vector<std::pair<std::string, std::string>> settings; // parameter title, value text
  bool offline = false;
  int blockSize = 512;
  std::string bundle; // empty: the default bundle
};

// False with `error` set when the arguments are not usable.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);

constexpr const char* kRenderUsage =
    "usage: ferrolith-render IN OUT [--preset NAME] [--set NAME=VALUE ...] [--offline] [--block N] [--bundle PATH]\n"
    "       ferrolith-render --demo OUT [the same options]\n"
    "  --demo renders a built-in 48 kHz stereo drum loop and prints how its peak and level changed.\n"
    "  --preset takes a factory preset's name, or GROUP/NAME (e.g. Drums/Distortion).\n"
    "  NAME of --set is a parameter's title, VALUE a value in its units or one of its display texts.\n";

} // namespace ferrolith::render
