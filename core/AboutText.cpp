#include "AboutText.h"

#include <charconv>
#include <cstdio>

namespace ferrolith {

const char* AboutBuildDate() { return __DATE__; }
const char* AboutBuildTime() { return __TIME__; }

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Fixed-point text with a point as decimal separator whatever the host set the locale to.
std::string Fixed(double value, int decimals) {
  char buffer[400]; // room for the largest double in fixed notation
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

} // namespace

std::string BuildAboutText(const AboutInfo& info) {
  // A rate of zero or less (never set up) would give an infinite or undefined delay in ms.
  const double latencyMs = info.sampleRate > 0.0 ? info.latencySamples * 1000.0 / info.sampleRate : 0.0;

  std::string text;
  text += "Manufacturer: " + info.maker + "\n";
  text += "Plugin name: " + info.pluginName + "\n";
  text += "Version: " + info.version + "\n";
  text += "Build date: " + info.buildDate + "\n";
  text += "Build time: " + info.buildTime + "\n";
  text += "\n";
  text += "Format: " + info.apiName + " " + info.archName + " (" + info.platform + ", " + info.drawingBackend + ")\n";
  text += "Host: " + info.hostName + "\n";
  text +=
      "Channels: " +
      Format("%d-%d (%d-%d)", info.inputsConnected, info.outputsConnected, info.inputsProvided, info.outputsProvided) +
      "\n";
  text += "Plugin delay: " + Format("%d smp (", info.latencySamples) + Fixed(latencyMs, 1) + " ms)\n";
  text += "Sample Rate: " + Fixed(info.sampleRate, 2) + " Hz\n";
  text += "Block Size: " + Format("%d smp", info.blockSize) + "\n";
  text += "\n";
  text += "Copyright " + info.maker + ".\n";
  text += "Free software under the GNU General Public License, version 3 or later (GPL-3.0-or-later), "
          "with ABSOLUTELY NO WARRANTY.\n";
  // A build without a web address leaves the line out rather than show it empty.
  if (!info.makerWebAddress.empty()) text += info.makerWebAddress + "\n";
  text += "\n";
  // The one plug-in format this build ships.
  text += "VST is a trademark of Steinberg Media Technologies GmbH.\n";
  return text;
}

} // namespace ferrolith
