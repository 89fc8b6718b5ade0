/*
 * Prints and parses the parameter XML document with TinyXML. Print builds the tree from the inside
 * out and gives empty text when the result exceeds kMaxTextBytes. Parse bounds the text, then
 * checks the root, the identity and the structure in order and collects the Param entries, giving
 * nothing at the first failed check. The identity, version and name helpers serve both directions
 * and the preset code.
 */
#include "PresetXMLDocument.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <tinyxml.h>

#include "XMLNumberText.h"
#include "XMLShapeGuard.h"

namespace ferrolith {

namespace {

void AddTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
  TiXmlElement element(name);
  element.InsertEndChild(TiXmlText(text));
  parent.InsertEndChild(element);
}

// The first child node called `name`, when that node is an element.
const TiXmlElement* FirstChildElementNamed(const TiXmlNode& parent, const char* name) {
  // Only the first node of that name counts: if it is not an element the result is null, even when
  // a later sibling element has the name.
  const TiXmlNode* node = parent.FirstChild(name);
  return node ? node->ToElement() : nullptr;
}

bool HasText(const TiXmlElement* element, const std::string& expected) {
  const char* text = element ? element->GetText() : nullptr;
  // A missing element, or one with no text, never matches; the comparison is exact.
  return text && expected == text;
}

} // namespace

std::string PresetXMLDocument::Print(const PresetXMLIdentity& identity) const {
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "", ""));
  TiXmlElement root("PresetXMLTree");
  root.SetAttribute("version", "1");
  AddTextElement(root, "PluginVendor", identity.vendor);
  AddTextElement(root, "PluginName", identity.plugin);
  AddTextElement(root, "PluginVersion", identity.version);

  // TinyXML inserts copies, so each element is completed before it goes into its parent; children
  // added after insertion would be lost.
  TiXmlElement preset("Preset");
  preset.SetAttribute("name", BoundedPresetName(presetName));
  TiXmlElement parameter("Parameter");
  for (const PresetXMLParam& param : params) {
    if (!std::isfinite(param.value)) continue;
    TiXmlElement element("Param");
    element.SetAttribute("name", param.name);
    element.SetAttribute("val", FormatXMLNumber(param.value));
    parameter.InsertEndChild(element);
  }
  preset.InsertEndChild(parameter);
  root.InsertEndChild(preset);
  doc.InsertEndChild(root);

  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  doc.Accept(&printer);
  std::string text = printer.Str();
  // The text is discarded rather than truncated, so a cut document is never written.
  if (text.size() > kMaxTextBytes) text.clear();
  return text;
}

std::optional<PresetXMLDocument> PresetXMLDocument::Parse(std::string_view text, const PresetXMLIdentity& identity) {
  if (text.empty() || !IsWithinXMLBounds(text, {.maxBytes = kMaxTextBytes})) return std::nullopt;
  const std::string terminated(text); // TinyXML reads up to a NUL

  TiXmlDocument doc;
  doc.Parse(terminated.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (doc.Error()) return std::nullopt;

  const TiXmlElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Value(), "PresetXMLTree") != 0) return std::nullopt;
  if (!HasText(FirstChildElementNamed(*root, "PluginVendor"), identity.vendor)) return std::nullopt;
  if (!HasText(FirstChildElementNamed(*root, "PluginName"), identity.plugin)) return std::nullopt;
  const TiXmlElement* version = FirstChildElementNamed(*root, "PluginVersion");
  if (!version) return std::nullopt;

  const TiXmlElement* preset = FirstChildElementNamed(*root, "Preset");
  const TiXmlAttribute* nameAttribute = preset ? preset->FirstAttribute() : nullptr;
  // The name must be the first attribute; a document with another attribute ahead of it is
  // refused.
  if (!nameAttribute || std::strcmp(nameAttribute->Name(), "name") != 0) return std::nullopt;

  const TiXmlElement* parameter = FirstChildElementNamed(*preset, "Parameter");
  // An empty Parameter element, or one opening with text or a comment, is refused.
  if (!parameter || !parameter->FirstChild() || !parameter->FirstChild()->ToElement()) return std::nullopt;

  PresetXMLDocument result;
  result.version = version->GetText() ? version->GetText() : "";
  result.presetName = BoundedPresetName(nameAttribute->Value());
  for (const TiXmlElement* element = parameter->FirstChildElement(); element; element = element->NextSiblingElement()) {
    // Any other element or an unreadable val refuses the whole document; a Param without a name is
    // dropped only after its value has passed.
    if (std::strcmp(element->Value(), "Param") != 0) return std::nullopt;
    const std::optional<double> value = ParseXMLNumber(element->Attribute("val"));
    if (!value) return std::nullopt;
    const char* name = element->Attribute("name");
    if (!name || !*name) continue;
    result.params.push_back({name, *value});
  }
  return result;
}

PresetXMLIdentity PresetXMLIdentityOf(const iplug::IPluginBase& plugin) {
  const iplug::Config& config = plugin.GetConfig();
  return {config.mfrName ? config.mfrName : "", config.pluginName ? config.pluginName : "",
          FormatVersionString(config.vendorVersion)};
}

std::string FormatVersionString(int packedVersion) {
  // Example: 65793 (0x010101) gives major 1, minor 1 and revision 1, so "v1.1.1".
  const int major = (packedVersion >> 16) & 0xFFFF;
  const int minor = (packedVersion >> 8) & 0xFF;
  const int revision = packedVersion & 0xFF;
  char text[32];
  std::snprintf(text, sizeof text, "v%d.%d.%d", major, minor, revision);
  return text;
}

std::string BoundedPresetName(std::string_view name) {
  if (name.size() <= PresetXMLDocument::kMaxPresetNameBytes) return std::string(name);
  // Example: a 300-byte name with a two-byte character at bytes 254 and 255 stops at 255 on its
  // continuation byte, backs up to 254 and keeps 254 bytes.
  size_t length = PresetXMLDocument::kMaxPresetNameBytes;
  // Back up over continuation bytes so that the cut falls before a sequence's lead byte.
  while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  return std::string(name.substr(0, length));
}

} // namespace ferrolith
