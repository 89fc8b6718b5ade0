/*
 * Parses ferrolith-render's arguments in one pass. Flags set fields, value options take the next
 * argument, and every other argument is positional. The positionals are checked only at the end,
 * because --demo may come after them. A repeated option overwrites its earlier value, except
 * --set, which adds a setting each time.
 */
#include "RenderOptions.h"

#include <charconv>
#include <cstring>

namespace ferrolith::render {

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--offline") {
      options.offline = true;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--set" || arg == "--block" || arg == "--bundle" || arg == "--preset") {
      if (!hasValue) {
        error = arg + " needs a value";
        return false;
      }
      const std::string value = argv[++i];
      if (arg == "--set") {
        const size_t eq = value.find('=');
        // The split is at the first '=': "Drive=3=4" gives the name "Drive" and the value "3=4".
        // An empty name is rejected, but an empty value is accepted.
        if (eq == std::string::npos || eq == 0) {
          error = "--set takes NAME=VALUE, not \"" + value + "\"";
          return false;
        }
        options.settings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      } else if (arg == "--block") {
        int n = 0;
        const auto res = std::from_chars(value.data(), value.data() + value.size(), n);
        // The whole text must be a number, so "512k" fails as well as "0" or "70000".
        if (res.ec != std::errc() || res.ptr != value.data() + value.size() || n < 1 || n > 65536) {
          error = "--block takes a whole number from 1 to 65536";
          return false;
        }
        options.blockSize = n;
      } else if (arg == "--preset") {
        options.preset = value;
      } else {
        options.bundle = value;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (options.demo) {
    if (positional.size() != 1) {
      error = "--demo takes OUT and no input file";
      return false;
    }
    options.output = positional[0];
    return true;
  }
  if (positional.size() != 2) {
    error = "IN and OUT are needed";
    return false;
  }
  options.input = positional[0];
  options.output = positional[1];
  return true;
}

} // namespace ferrolith::render
