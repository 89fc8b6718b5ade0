/*
 * Builds the seven dB scale tables once, on first use, and hands out a table or a range bottom by
 * scale index. An index outside 0..6 gives an empty table or -12 dB.
 */
#include "ScaleMark.h"

#include <cstddef>
#include <initializer_list>

namespace ferrolith::displays {

namespace {

// Indexed like the tables below; entry 4, -48 dB, matches LevelScale's default range.
constexpr std::array<float, kNumScales> kRangeBottoms{-12.f, -18.f, -24.f, -36.f, -48.f, -72.f, -96.f};

// Marks follow `levels` in order, each with a line. Those in `withoutLabel` lose the label, those
// in `disabled` stay off, and unused entries keep enabled false. At most 20 levels fit.
ScaleMarkTable MakeTable(std::initializer_list<float> levels, std::initializer_list<float> withoutLabel = {},
                         std::initializer_list<float> disabled = {}) {
  ScaleMarkTable table{};
  std::size_t i = 0;
  for (float db : levels) {
    bool labelled = true, on = true;
    for (float x : withoutLabel) labelled = labelled && x != db;
    for (float x : disabled) on = on && x != db;
    table[i++] = ScaleMark{on, db, true, labelled};
  }
  return table;
}

// For example, scale 0 has 18 marks from +6 dB down to -11 dB in steps of 1.
ScaleMarkTable MakeStepTable(float top, float step, int count) {
  ScaleMarkTable table{};
  for (int i = 0; i < count; ++i)
    table[static_cast<std::size_t>(i)] = ScaleMark{true, top - step * static_cast<float>(i), true, true};
  return table;
}

const std::array<ScaleMarkTable, kNumScales>& Tables() {
  static const std::array<ScaleMarkTable, kNumScales> tables{
      MakeStepTable(6.f, 1.f, 18),
      MakeStepTable(6.f, 2.f, 12),
      MakeStepTable(6.f, 2.f, 15),
      MakeTable({6, 3, 0, -3, -6, -9, -12, -15, -18, -23, -27, -30, -33}),
      // The -20 entry is there but switched off: -23 marks the usual reference level instead.
      MakeTable({4, 0, -4, -8, -12, -16, -20, -23, -28, -32, -36, -40, -44}, {}, {-20}),
      MakeTable({6, 0, -6, -12, -18, -23, -30, -36, -42, -48, -54, -60, -66}),
      MakeTable({6, 0, -6, -12, -18, -23, -30, -36, -42, -48, -54, -60, -66, -72, -78, -84, -90},
                {-12, -23, -36, -48, -60, -72, -84}),
  };
  return tables;
}

} // namespace

const ScaleMarkTable& ScaleMarks(int scaleIndex) {
  static const ScaleMarkTable empty{};
  return scaleIndex >= 0 && scaleIndex < kNumScales ? Tables()[static_cast<std::size_t>(scaleIndex)] : empty;
}

float ScaleRangeBottom(int scaleIndex) {
  return scaleIndex >= 0 && scaleIndex < kNumScales ? kRangeBottoms[static_cast<std::size_t>(scaleIndex)] : -12.f;
}

} // namespace ferrolith::displays
