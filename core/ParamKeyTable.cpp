/*
 * Builds the key table once, on first call. Each keyed parameter row goes to its key position with
 * a printf format chosen by its type, and an entry with index -1 closes the table.
 */
#include "ParamKeyTable.h"

#include <array>
#include <cstddef>

#include "ParamRow.h"

namespace ferrolith {

namespace {

const char* FormatOf(int32_t type) { return type == iplug::IParam::kTypeEnum ? "%d" : "%.03lf"; }

std::array<ParamKeyEntry, kParamKeyCount + 1> MakeEntries() {
  std::array<ParamKeyEntry, kParamKeyCount + 1> entries{};
  for (const ParamRow& row : ParamRows()) {
    if (row.keyPosition < 0) continue;
    const int32_t type = row.kind.type;
    // The key text points into the parameter rows held in static storage, so it outlives the
    // table.
    entries[static_cast<std::size_t>(row.keyPosition)] = {row.key.c_str(), row.id, type, FormatOf(type)};
  }
  entries[kParamKeyCount] = {nullptr, -1, 0, nullptr};
  return entries;
}

} // namespace

std::span<const ParamKeyEntry> ParamKeyTable() {
  static const std::array<ParamKeyEntry, kParamKeyCount + 1> entries = MakeEntries();
  return entries;
}

} // namespace ferrolith
