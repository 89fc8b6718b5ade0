#pragma once
// Four rows of four doubles turned into four columns in registers: how the passes that step four
// lanes at once make one vector per sample out of four runs of values. Include it below the
// including file's note on wide vectors crossing calls: it is meant to be always inlined.

#include <array>

namespace ferrolith {

using QuadOfDoubles = double __attribute__((vector_size(32)));

// Column k holds value k of each row, row r in lane r.
[[gnu::always_inline]] inline std::array<QuadOfDoubles, 4> QuadColumns(const std::array<QuadOfDoubles, 4>& rows) {
  const QuadOfDoubles low01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 2, 6);
  const QuadOfDoubles high01 = __builtin_shufflevector(rows[0], rows[1], 1, 5, 3, 7);
  const QuadOfDoubles low23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 2, 6);
  const QuadOfDoubles high23 = __builtin_shufflevector(rows[2], rows[3], 1, 5, 3, 7);
  return {__builtin_shufflevector(low01, low23, 0, 1, 4, 5), __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
          __builtin_shufflevector(low01, low23, 2, 3, 6, 7), __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
}

} // namespace ferrolith
