#pragma once
// Sixteen sections in series; order index n (0..7) runs the first 2(n + 1) of them.

#include <algorithm>
#include <array>

#include "Biquad.h"

namespace ferrolith {

struct BiquadCascade {
  static constexpr int kSections = 16;
  std::array<Biquad, kSections> sections{};

  void Clear() {
    for (auto& s : sections) s.Clear();
  }
  static constexpr int SectionsRun(int orderIndex) { return 2 * (std::clamp(orderIndex, 0, 7) + 1); }
};

inline double ProcessBiquadCascade(BiquadCascade& cascade, int orderIndex, double x) {
  const int count = BiquadCascade::SectionsRun(orderIndex);
  for (int i = 0; i < count; ++i) x = ProcessBiquad(cascade.sections[static_cast<size_t>(i)], x);
  return x;
}

} // namespace ferrolith
