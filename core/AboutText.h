#pragma once
// The text of the about box: the build, the format, the host and the instance's current
// set-up. Built afresh from the values of the moment each time the box is shown.

#include <string>

namespace ferrolith {

struct AboutInfo {
  std::string maker = "Orvelon";
  std::string pluginName = "Ferrolith";
  std::string version = "1.1.1";
  std::string buildDate; // as the compiler stamps it, e.g. "Dec 30 2025"
  std::string buildTime; // e.g. "09:36:19"
  std::string apiName = "VST3";
  std::string archName = "x86-64";
  std::string platform = "Linux x86-64";
  std::string drawingBackend = "Cairo";
  std::string hostName; // the display name of the identified host ("Unknown" when none)
  int inputsConnected = 0;
  int outputsConnected = 0;
  int inputsProvided = 0;
  int outputsProvided = 0;
  int latencySamples = 0; // as last reported to the host
  double sampleRate = 48000.0;
  int blockSize = 0;
  std::string makerWebAddress;
};

// The compiler's date and time of this build, for AboutInfo.
const char* AboutBuildDate();
const char* AboutBuildTime();

std::string BuildAboutText(const AboutInfo& info);

} // namespace ferrolith
