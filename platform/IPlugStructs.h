#pragma once
// Plain records the plug-in hands to the platform or gets from it.

#include <cstdint>
#include <string>

#include "IByteChunk.h"

namespace iplug {

// Where a parameter change comes from.
enum EParamSource { kReset = 0, kHost = 1, kPresetRecall = 2, kUI = 3 };

// The build configuration the plug-in passes to its platform base.
struct Config {
  int nParams = 0;
  int nPresets = 1;
  const char* channelIOStr = "1-1 2-2";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0; // major * 65536 + minor * 256 + patch
  uint32_t uniqueID = 0; // four-character plug-in code
  uint32_t mfrID = 0;    // four-character maker code
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = true;
  int plugType = 0;
  bool plugHasUI = false;
  int plugWidth = 0, plugHeight = 0;
  int plugMinWidth = 0, plugMaxWidth = 0, plugMinHeight = 0, plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};

// What the factory knows when it creates an instance.
struct InstanceInfo {};

// The transport state the host reports with a block.
struct ITimeInfo {
  double tempo = 120.0;
  double samplePos = 0.0;
  bool transportIsRunning = false;
  bool transportIsLooping = false;
};

// One stored preset: a state chunk with a name and a menu group.
struct IPreset {
  bool initialized = false;
  std::string name = "empty"; // at most 255 characters
  int group = -1;
  IByteChunk chunk;
};

} // namespace iplug
