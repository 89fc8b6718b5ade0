#pragma once
// The 132 parameters that the A/B store swaps and that a preset load resets first, in a fixed
// order, ended by an entry with index -1.

#include <cstdint>
#include <span>

namespace ferrolith {

struct ParamKeyEntry {
  const char* key;
  int32_t paramIndex;
  int32_t valueType; // 3 enumeration, 4 double
  const char* format;
};

constexpr int kParamKeyCount = 132;

// All entries including the terminating one (index -1).
std::span<const ParamKeyEntry> ParamKeyTable();

} // namespace ferrolith
