#pragma once
// The parameter document of the instance's state and of preset records: writing every
// parameter's value, and reading a document back into the parameters.
//
// Reading is in two steps so that a caller restoring several documents can check all of them
// before it changes anything: Stage resolves a document against the plug-in without touching
// it, Apply stores the result. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "IByteChunk.h"
#include "IPluginBase.h"

namespace ferrolith {

struct StateReadOptions {
  // When set, only parameters whose index is in `listedIndices` are taken from the document
  // (a preset chosen from the menu leaves editor and monitoring settings alone).
  bool listedOnly = false;
  std::span<const int32_t> listedIndices;
};

// A parameter document resolved against the plug-in, not yet applied.
struct StagedParameters {
  std::vector<std::optional<double>> values; // by parameter index; snapped and clamped
  std::string presetName;
};

// Empty helper base of the plug-in class; its operations take the plug-in as an argument.
struct IXMLParameters {
  // Appends the length-prefixed document of every parameter's current value, named after
  // preset slot 0. False (and nothing appended) when no text came out.
  static bool WriteStateXML(const iplug::IPluginBase& plugin, iplug::IByteChunk& chunk);

  // The same document with the values taken from `values` (one per parameter, by index).
  static bool WriteValuesXML(const iplug::IPluginBase& plugin, std::span<const double> values, iplug::IByteChunk& chunk,
                             std::string_view presetName);

  // Reads the length-prefixed document at `offset` and applies it. Returns the position after
  // the text, or 0 with every parameter and the slot name unchanged when anything is wrong.
  // The caller then tells the plug-in that all parameters changed.
  static int ReadStateXML(iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int offset,
                          const StateReadOptions& options = {});

  // Checks a document and finds the parameter of each value by name (the first parameter in
  // index order with exactly that name; a later value for the same parameter wins). Unknown
  // names and, with the listed-only option, unlisted parameters are skipped.
  static std::optional<StagedParameters> StageStateXML(const iplug::IPluginBase& plugin, std::string_view text,
                                                       const StateReadOptions& options = {});

  // Stores the staged values and renames preset slot 0. No notification is sent.
  static void ApplyStagedParameters(iplug::IPluginBase& plugin, const StagedParameters& staged);
};

} // namespace ferrolith
