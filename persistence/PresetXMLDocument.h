#pragma once
// The XML document in which parameter values are stored: in the instance's state, in preset
// records and preset files, and (with the A/B list) in the A/B store document.
//
//   <?xml version="1.0" ?>
//   <PresetXMLTree version="1">
//       <PluginVendor>Orvelon</PluginVendor>
//       <PluginName>Ferrolith</PluginName>
//       <PluginVersion>v1.1.1</PluginVersion>
//       <Preset name="...">
//           <Parameter>
//               <Param name="..." val="0.000000" />
//
// Parameters are matched by name, never by position. Parsing checks everything and changes
// nothing; what the values are applied to is the caller's business.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IPluginBase.h"

namespace ferrolith {

// Whose document it is; readers refuse documents of another vendor or plug-in.
struct PresetXMLIdentity {
  std::string vendor;
  std::string plugin;
  std::string version; // "v1.1.1"; written, handed to readers, never compared
};

struct PresetXMLParam {
  std::string name;
  double value = 0.0;
};

struct PresetXMLDocument {
  // State and presets are a few kilobytes; anything far larger is not ours.
  static constexpr size_t kMaxTextBytes = 256 * 1024;
  // Preset names live in 256-byte fields.
  static constexpr size_t kMaxPresetNameBytes = 255;

  std::string version; // the writer's PluginVersion text, possibly empty
  std::string presetName;
  std::vector<PresetXMLParam> params; // document order; names never empty

  // Prints with a four-blank indent and "\n" line breaks. Non-finite values are left out, as
  // no reader accepts them. Empty when the text would exceed kMaxTextBytes.
  std::string Print(const PresetXMLIdentity& identity) const;

  // Checks the whole document: size and nesting, the root, vendor, plug-in name, version
  // element, the preset's "name" as its first attribute, a Parameter element beginning with an
  // element and holding only Param elements, and every value finite. A Param without a name is
  // left out; a missing or non-numeric value reads as 0.0. Nothing when any check fails.
  static std::optional<PresetXMLDocument> Parse(std::string_view text, const PresetXMLIdentity& identity);
};

// The identity of a plug-in from its configuration.
PresetXMLIdentity PresetXMLIdentityOf(const iplug::IPluginBase& plugin);

// "v%d.%d.%d" from a version packed as major * 65536 + minor * 256 + revision.
std::string FormatVersionString(int packedVersion);

// A preset name cut to kMaxPresetNameBytes without splitting a UTF-8 sequence.
std::string BoundedPresetName(std::string_view name);

} // namespace ferrolith
