/*
 * Prints, as plain text to a stream, what a loaded bundle and a hosted instance report about
 * themselves: the factory's vendor data, the readable classes, the JSON of any compatibility
 * class, the parameter table and the size of the stored state. Each Print function takes either
 * the module or a HostedPlugin and works on its own. The helpers in the anonymous namespace turn
 * class ids, parameter flags and unit ids into text.
 */
#include "ProbeReport.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ByteStream.h"
#include "IPluginCompatibility.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace ferrolith::probe {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string ClassIdText(const TUID cid) {
  std::string text;
  char digits[3];
  for (int i = 0; i < 16; ++i) {
    // The cast to unsigned char keeps a byte above 0x7F from sign-extending to eight digits; each
    // byte gives two uppercase digits, so 16 bytes give 32 characters, and a byte of 10 gives
    // "0A".
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(cid[i]));
    text += digits;
  }
  return text;
}

std::string FlagsText(int32 flags) {
  std::string text;
  // Joins names with commas, so automate and list give "automate,list".
  const auto add = [&](const char* name) { text += text.empty() ? name : std::string(",") + name; };
  if (flags & ParameterInfo::kCanAutomate) add("automate");
  if (flags & ParameterInfo::kIsReadOnly) add("read-only");
  if (flags & ParameterInfo::kIsList) add("list");
  if (flags & ParameterInfo::kIsHidden) add("hidden");
  if (flags & ParameterInfo::kIsBypass) add("bypass");
  // Flag bits not named above are left out, and no named bit gives "-".
  return text.empty() ? "-" : text;
}

std::string UnitName(const host::HostedPlugin& plugin, UnitID id) {
  IUnitInfo* units = nullptr;
  // A controller without unit information gets an empty name.
  if (plugin.Controller()->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)) != kResultOk) return "";
  std::string name;
  for (int32 i = 0; i < units->getUnitCount(); ++i) {
    UnitInfo info{};
    // Every unit is scanned, so if two share the id the last one's name is kept.
    if (units->getUnitInfo(i, info) == kResultOk && info.id == id) name = host::ToUtf8(info.name);
  }
  // Releases the reference that queryInterface added.
  units->release();
  return name;
}

} // namespace

void PrintFactory(const host::Vst3Module& module, std::ostream& out) {
  PFactoryInfo info;
  module.Factory()->getFactoryInfo(&info);
  out << "Factory: vendor \"" << info.vendor << "\", url \"" << info.url << "\", e-mail \"" << info.email
      << "\", flags " << info.flags << "\n";
}

void PrintClasses(const host::Vst3Module& module, std::ostream& out) {
  const auto classes = module.Classes();
  out << "Classes: " << classes.size() << "\n";
  for (const auto& c : classes) {
    out << "  " << c.category << ": \"" << c.name << "\"\n"
        << "    cid " << ClassIdText(c.cid) << ", version \"" << c.version << "\", sdk \"" << c.sdkVersion
        << "\", sub-categories \"" << c.subCategories << "\", class flags " << c.classFlags << ", cardinality "
        << c.cardinality << "\n";
  }
}

void PrintCompatibility(const host::Vst3Module& module, std::ostream& out) {
  for (const auto& c : module.Classes()) {
    // Classes are matched by their category text; other classes are skipped.
    if (std::strcmp(c.category, "Plugin Compatibility Class") != 0) continue;
    IPluginCompatibility* compat = nullptr;
    if (module.Factory()->createInstance(c.cid, IPluginCompatibility::iid, reinterpret_cast<void**>(&compat)) !=
            kResultOk ||
        !compat) {
      out << "Compatibility: the class could not be created\n";
      continue;
    }
    host::ByteStream stream;
    // The JSON is collected into memory and the instance released before printing.
    compat->getCompatibilityJSON(&stream);
    compat->release();
    // The bytes are printed as they are, without a terminator or any checking.
    out << "Compatibility: " << std::string(stream.Bytes().begin(), stream.Bytes().end()) << "\n";
  }
}

void PrintParameters(const host::HostedPlugin& plugin, std::ostream& out) {
  const auto params = plugin.Parameters();
  out << "Parameters: " << params.size() << "\n";
  out << "  id | title | units | default | steps | flags | unit\n";
  for (const auto& p : params) {
    // The default column shows the plug-in's own text for its default normalized value, and the
    // unit column shows the id followed by its name, which may be empty.
    out << "  " << p.id << " | " << host::ToUtf8(p.title) << " | " << host::ToUtf8(p.units) << " | "
        << plugin.ValueText(p.id, p.defaultNormalizedValue) << " | " << p.stepCount << " | " << FlagsText(p.flags)
        << " | " << p.unitId << " " << UnitName(plugin, p.unitId) << "\n";
  }
}

void PrintState(const host::HostedPlugin& plugin, std::ostream& out) {
  std::vector<uint8_t> state;
  // Only the size of the state is reported, not its contents.
  if (plugin.GetState(state)) out << "State: " << state.size() << " bytes\n";
  else out << "State: the plug-in refused to store its state\n";
}

} // namespace ferrolith::probe
