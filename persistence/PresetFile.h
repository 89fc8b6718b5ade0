#pragma once
// Preset files: one parameter document per file (extension "ovs"), and the default preset
// "default.ovs" that every new instance starts from.
//
// Saving replaces a file only once the new one is complete. Reading checks the whole file and
// resolves it against the plug-in before anything changes: a missing, oversized, malformed or
// foreign file, or one holding non-finite values, gives nothing and the caller changes nothing.
// Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "IPluginBase.h"
#include "IXMLParameters.h"

namespace ferrolith {

// Writes every parameter's current value under `presetName`. False when the file could not be
// written completely; an old file at `path` is then untouched.
bool SavePresetFile(const iplug::IPluginBase& plugin, const std::string& path, std::string_view presetName);

// The file's document resolved against the plug-in: its values (only the listed parameters'
// with options.listedOnly) and its preset name; parameters it does not name are left unset.
std::optional<StagedParameters> StagePresetFile(const iplug::IPluginBase& plugin, const std::string& path,
                                                const StateReadOptions& options = {});

// What loading the file sets: StagePresetFile, with every parameter of `resetIndices` that the
// file does not give set to its default. Apply the result with
// IXMLParameters::ApplyStagedParameters (which also names preset slot 0).
std::optional<StagedParameters> ReadPresetFile(const iplug::IPluginBase& plugin, const std::string& path,
                                               std::span<const int32_t> resetIndices,
                                               const StateReadOptions& options = {});

// True when the file is a valid preset file of this plug-in; changes nothing.
bool IsPresetFile(const iplug::IPluginBase& plugin, const std::string& path);

// "<folder>/default.ovs" under the preset name "Init", replacing any file there.
bool SaveDefaultPreset(const iplug::IPluginBase& plugin, const std::string& folder);
// ReadPresetFile of "<folder>/default.ovs", never filtered.
std::optional<StagedParameters> ReadDefaultPreset(const iplug::IPluginBase& plugin, const std::string& folder,
                                                  std::span<const int32_t> resetIndices);

} // namespace ferrolith
