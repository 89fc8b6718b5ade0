#pragma once
// Which field of the settings mirrors belongs to which parameter. Parameter declarations take
// their defaults from these fields, and the dispatcher writes changes into them.

#include <cstdint>

#include "GlobalSettings.h"

namespace ferrolith {

struct MirrorField {
  int32_t* asInt = nullptr;
  double* asDouble = nullptr;
  bool IsNone() const { return !asInt && !asDouble; }
  double Get() const { return asInt ? *asInt : (asDouble ? *asDouble : 0.0); }
};

// The mirror field of a parameter, or none for an index outside 0..149.
MirrorField MirrorFieldOf(GlobalSettings& g, int paramIdx);

} // namespace ferrolith
