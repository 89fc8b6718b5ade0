#pragma once
// The numbers of the loudness and score views as the editor shows them, computed from the
// measurements the audio thread publishes. Pure functions: the idle tick hands the texts to the
// readout controls by their tags.

#include <array>
#include <string>

#include "EngineReadouts.h"

namespace ferrolith {

// The text of a readout: the value with one decimal, followed by a blank, or with its sign always
// shown and no blank. Values below -140 dB, where `dashBelowFloor` asks for it, and values that are
// no finite number show the placeholder "---.- " instead (never "nan" or "inf"). The decimal point
// is '.', whatever the process locale.
std::string ReadoutText(double value, bool showSign, bool dashBelowFloor);

inline constexpr const char* kReadoutPlaceholder = "---.- ";

// Levels in dB of an amplitude and loudness of a mean square, -144 for silence.
double LevelDB(double amplitude);
double LoudnessOfMeanSquare(double meanSquare);

struct Readout {
  int tag;
  std::string text;
};

// What the loudness view shows.
struct LoudnessMeasurements {
  double integratedIn = -141.0;  // LUFS
  double integratedOut = -141.0; // LUFS
  double momentaryMaxPowerIn = 0.0;
  double momentaryMaxPowerOut = 0.0;
  double peakMaxIn = 0.0; // largest absolute sample value
  double peakMaxOut = 0.0;
};

// The nine readouts of the loudness view: IL, ML, PK of input, output and their difference.
std::array<Readout, 9> LoudnessReadouts(const LoudnessMeasurements& m);

// The six readouts of the score view for the band mode "Enable MB" 0 (stage 0) or 1 (the sum of
// stages 1-3); the larger of the left and right unit counts for each stage. Clip scores in per
// mille, saturation scores in percent.
std::array<Readout, 6> ScoreReadouts(const EngineReadouts& readouts, int multiBand);

} // namespace ferrolith
