/*
 * Formats loudness and score measurements as readout texts paired with control tags. Levels go
 * through LevelDB or LoudnessOfMeanSquare and are rounded before ReadoutText; score totals sum
 * atomic per-stage values read with relaxed loads.
 */
#include "ReadoutText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ControlTag.h"

namespace ferrolith {

namespace {

constexpr double kFloorDB = -144.0;
constexpr double kDashBelowDB = -140.0;

// Rounds to the nearest tenth, with halves going upward: 2.25 gives floor(23.0) / 10 = 2.3, and
// -2.25 gives -2.2.
double Round1(double x) { return std::floor(10.0 * x + 0.5) / 10.0; }

// Only atomicity is needed, because each readout is an independent snapshot.
double Relaxed(const std::atomic<double>& value) { return value.load(std::memory_order_relaxed); }

} // namespace

std::string ReadoutText(double value, bool showSign, bool dashBelowFloor) {
  if (!std::isfinite(value) || (dashBelowFloor && value < kDashBelowDB)) return kReadoutPlaceholder;
  char buf[400];
  // Starting one byte in leaves room to prepend '+' without moving the digits; 400 bytes hold the
  // longest fixed-notation double.
  char* begin = buf + 1;
  const auto res = std::to_chars(begin, buf + sizeof buf, value, std::chars_format::fixed, 1);
  // With the sign shown, 3.14 gives "+3.1" and -2.0 gives "-2.0"; without it, 3.14 gives "3.1 ".
  if (showSign && *begin != '-') *--begin = '+';
  std::string text(begin, res.ptr);
  if (!showSign) text += ' ';
  return text;
}

// 8.6858... is 20 / ln 10, so this is 20·log10(amplitude): an amplitude of 0.5 gives about -6.02.
double LevelDB(double amplitude) { return amplitude > 0.0 ? std::log(amplitude) * 8.685889638065037 : kFloorDB; }

double LoudnessOfMeanSquare(double meanSquare) {
  // 4.3429... is 10 / ln 10, so this is 10·log10(meanSquare) - 0.691, and a mean square of 1 gives
  // -0.691; near-zero values take the floor instead.
  return std::fabs(meanSquare) > 4.667e-15 ? std::log(meanSquare) * 4.342944819 - 0.691 : kFloorDB;
}

std::array<Readout, 9> LoudnessReadouts(const LoudnessMeasurements& m) {
  // Integrated and momentary values are rounded before the differences are taken, so each delta
  // equals the difference of the shown numbers: -14.04 and -10.96 become -14.0 and -11.0, giving
  // +3.0.
  const double integratedIn = Round1(m.integratedIn);
  const double momentaryIn = Round1(LoudnessOfMeanSquare(m.momentaryMaxPowerIn));
  const double peakIn = LevelDB(m.peakMaxIn);
  const double integratedOut = Round1(m.integratedOut);
  const double momentaryOut = Round1(LoudnessOfMeanSquare(m.momentaryMaxPowerOut));
  const double peakOut = LevelDB(m.peakMaxOut);
  constexpr bool kSigned = true;
  constexpr bool kDash = true;
  return {{
      {kCtrlTagLoudInIL, ReadoutText(integratedIn, kSigned, kDash)},
      {kCtrlTagLoudInML, ReadoutText(momentaryIn, kSigned, kDash)},
      {kCtrlTagLoudInPK, ReadoutText(peakIn, kSigned, kDash)},
      {kCtrlTagLoudOutIL, ReadoutText(integratedOut, kSigned, kDash)},
      {kCtrlTagLoudOutML, ReadoutText(momentaryOut, kSigned, kDash)},
      {kCtrlTagLoudOutPK, ReadoutText(peakOut, kSigned, kDash)},
      {kCtrlTagLoudDeltaIL, ReadoutText(integratedOut - integratedIn, kSigned, !kDash)},
      {kCtrlTagLoudDeltaML, ReadoutText(momentaryOut - momentaryIn, kSigned, !kDash)},
      // A peak difference to silence means nothing: dashes when either side is at the floor.
      {kCtrlTagLoudDeltaPK, peakIn < kDashBelowDB || peakOut < kDashBelowDB
                                ? kReadoutPlaceholder
                                : ReadoutText(peakOut - peakIn, kSigned, kDash)},
  }};
}

std::array<Readout, 6> ScoreReadouts(const EngineReadouts& readouts, int multiBand) {
  using Quantity = std::atomic<double> ScoreReadout::*;
  auto total = [&](const std::array<std::array<ScoreReadout, 2>, EngineReadouts::kNumStages>& scores, Quantity quantity,
                   double scale) {
    // Band mode 0 reads stage 0 alone; any other value sums stages 1 through kNumStages - 1.
    const int first = multiBand == 0 ? 0 : 1;
    const int last = multiBand == 0 ? 0 : EngineReadouts::kNumStages - 1;
    double sum = 0.0;
    for (int s = first; s <= last; ++s) {
      const auto& stage = scores[static_cast<std::size_t>(s)];
      // For each stage the larger of the two channels counts: clip integrated values of 0.0012 and
      // 0.0008 at stage 0 give 1.2 per mille, shown as "1.2 ".
      sum += scale * std::max(Relaxed(stage[0].*quantity), Relaxed(stage[1].*quantity));
    }
    return ReadoutText(sum, false, false);
  };
  constexpr double kPerMille = 1000.0;
  constexpr double kPercent = 100.0;
  return {{
      {kCtrlTagClipScoreI, total(readouts.clipScore, &ScoreReadout::integrated, kPerMille)},
      {kCtrlTagClipScoreM, total(readouts.clipScore, &ScoreReadout::momentary, kPerMille)},
      {kCtrlTagClipScoreM2, total(readouts.clipScore, &ScoreReadout::momentaryMax, kPerMille)},
      {kCtrlTagSatScoreI, total(readouts.saturationScore, &ScoreReadout::integrated, kPercent)},
      {kCtrlTagSatScoreM, total(readouts.saturationScore, &ScoreReadout::momentary, kPercent)},
      {kCtrlTagSatScoreM2, total(readouts.saturationScore, &ScoreReadout::momentaryMax, kPercent)},
  }};
}

} // namespace ferrolith
