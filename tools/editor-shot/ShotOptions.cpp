/*
 * Walks the arguments left to right, filling ShotOptions. Each of the four options takes the next
 * argument as its value, and the first bad argument stops the parse with a message.
 */
#include "ShotOptions.h"

#include <cmath>
#include <cstdlib>

namespace ferrolith::editorshot {

bool ParseShotOptions(int argc, const char* const* argv, ShotOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "--out" || arg == "--scale" || arg == "--set" || arg == "--bundle") && !hasValue) {
      error = arg + " needs a value";
      return false;
    }
    if (arg == "--out") {
      options.output = argv[++i];
    } else if (arg == "--bundle") {
      options.bundle = argv[++i];
    } else if (arg == "--scale") {
      char* end = nullptr;
      const double scale = std::strtod(argv[++i], &end);
      // strtod must consume the whole text: "2x" leaves `end` at 'x' and "" leaves it at the
      // start, and both are refused, as are NaN, infinities and values outside 1.0 to 3.0.
      if (end == argv[i] || *end || !std::isfinite(scale) || scale < 1.0 || scale > 3.0) {
        error = "the scale must be a number from 1.0 to 3.0";
        return false;
      }
      options.scale = static_cast<float>(scale);
    } else if (arg == "--set") {
      const std::string setting = argv[++i];
      const size_t eq = setting.find('=');
      // A name may not be empty but the value may: "Gain=" keeps an empty value text.
      if (eq == std::string::npos || eq == 0) {
        error = "--set takes NAME=VALUE";
        return false;
      }
      options.settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
    } else {
      error = "unknown argument " + arg;
      return false;
    }
  }
  if (options.output.empty()) {
    error = "no output file";
    return false;
  }
  return true;
}

} // namespace ferrolith::editorshot
