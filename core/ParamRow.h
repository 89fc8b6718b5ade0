#pragma once
// One row per parameter, the single description of it: index, name, group, kind, automation,
// key in ParamKeyTable, mirror field and what the dispatcher does when it changes. The
// declarations, the mirror lookup, the key table and the dispatcher all read the rows.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "GlobalSettings.h"
#include "ParamIds.h"
#include "ParamKind.h"

namespace ferrolith {

// A name or key held in the row itself, so that stage rows can be composed at compile time.
// At most 31 characters: the platform's text fields hold 32 bytes, terminator included.
struct ParamText {
  static constexpr std::size_t kCapacity = iplug::IParam::kTextLength;
  char text[kCapacity]{};

  constexpr ParamText() = default;
  constexpr ParamText(const char* whole) : ParamText({whole}) {}
  constexpr ParamText(std::initializer_list<const char*> parts) {
    std::size_t n = 0;
    for (const char* part : parts)
      for (const char* c = part; *c; ++c) {
        if (n + 1 >= kCapacity) throw "parameter text longer than 31 characters";
        text[n++] = *c;
      }
  }
  constexpr const char* c_str() const { return text; }
  constexpr std::string_view view() const { return text; }
  constexpr bool empty() const { return text[0] == '\0'; }
};

// The field of a settings record that mirrors a parameter: an integer field (enumerations) or a
// double field.
template <class Settings>
struct MirrorMember {
  int32_t Settings::*asInt = nullptr;
  double Settings::*asDouble = nullptr;
  constexpr bool IsNone() const { return !asInt && !asDouble; }
};

template <class Settings>
constexpr MirrorMember<Settings> Mirror(int32_t Settings::*field) {
  return {field, nullptr};
}
template <class Settings>
constexpr MirrorMember<Settings> Mirror(double Settings::*field) {
  return {nullptr, field};
}

// What the dispatcher sets off once a changed value is in its mirror; any combination, carried
// out in the order listed.
enum ParamEffect : unsigned {
  kEffectNone = 0,
  kEffectResize = 1u << 0,           // the editor window takes the new scale
  kEffectTooltips = 1u << 1,         // the editor shows or hides its tooltips
  kEffectSound = 1u << 2,            // the sound follows it: a host may change it by any path, even unautomated
  kEffectMeasurementReset = 1u << 3, // loudness and score measurements start again
  kEffectPeakDisplayReset = 1u << 4, // the peak display starts again
  kEffectUpdateGUI = 1u << 5,        // the editor brings its groups up to date
  kEffectUpdateGUIFromUI = 1u << 6,  // the same, for changes the editor itself made
  kEffectUnheard = 1u << 7,          // a host may write it, but the sound never follows it (kept for layout)
};

struct ParamRow {
  int id = -1;
  ParamText name;
  const char* group = "";
  ParamKind kind;
  bool automatable = true;
  ParamText key;                               // identifier in ParamKeyTable; empty when the table leaves it out
  int keyPosition = -1;                        // its entry in ParamKeyTable
  int stage = -1;                              // clip stage 0-3, or -1 for a global parameter or display option
  MirrorMember<GlobalSettings> globalMirror;   // globals
  MirrorMember<ClipStageSettings> stageMirror; // stage parameters, in clipStage[stage]
  unsigned effects = kEffectNone;

  // A host's change reaches the mirrors: the row is automatable or marked as shaping the sound.
  // Any other row only shapes what the editor shows (or how the sound is measured), and a host's
  // change of it is left alone.
  constexpr bool HostChangeAccepted() const { return automatable || (effects & kEffectSound) != 0; }
  // Whether the sound follows a change of the row, from any source.
  constexpr bool Heard() const { return HostChangeAccepted() && (effects & kEffectUnheard) == 0; }

  constexpr int Flags() const {
    return (automatable ? 0 : iplug::IParam::kFlagCannotAutomate) |
           (kind.isSigned ? iplug::IParam::kFlagSignDisplay : 0);
  }
};

// All 150 rows, row i describing parameter i.
std::span<const ParamRow, kParamCount> ParamRows();
// The row of a parameter, or nullptr for an index outside 0..149.
const ParamRow* ParamRowOf(int paramIdx);

} // namespace ferrolith
