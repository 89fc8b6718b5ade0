#pragma once
// The A/B store's values in the instance's state: a parameter document named "AB" with one
// Param per list entry, holding the stored value (not the parameter's current one).
//
// As with the parameter document, reading can be split into Stage (check, change nothing) and
// applying the result, so the state reader restores both documents or neither. Main thread.

#include <optional>
#include <string_view>
#include <vector>

#include "CMABStore.h"
#include "IByteChunk.h"
#include "IPluginBase.h"

namespace ferrolith {

// Appends the length-prefixed document. `owner` gives the names and the identity.
bool WriteABStore(const CMABStore& store, const iplug::IPluginBase& owner, iplug::IByteChunk& chunk);

// Reads the length-prefixed document at `offset` into the stored values. Returns the position
// after the text, or 0 with the stored values unchanged.
int ReadABStore(CMABStore& store, const iplug::IPluginBase& owner, const iplug::IByteChunk& chunk, int offset);

// The stored values after reading `text`: each value goes, unchanged (no snapping, no range),
// to the first entry whose parameter has exactly its name; entries the document does not name
// keep their value, names outside the list are skipped.
std::optional<std::vector<double>> StageABStore(const CMABStore& store, const iplug::IPluginBase& owner,
                                                std::string_view text);

} // namespace ferrolith
