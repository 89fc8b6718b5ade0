#include "CrossoverBank.h"

#include "CrossoverDesign.h"

CrossoverBands CrossoverBank::Split(int slopeIndex, double x) {
  splitSlopeFlag = slopeIndex > 0 ? 1 : 0;
  const double a = ProcessBiquadCascade(lp1, splitSlopeFlag, x);
  bands.low = ProcessCrossoverAllPass(ap2, splitSlopeFlag, a);
  const double b = ProcessBiquadCascade(hp1, splitSlopeFlag, x);
  bands.mid = ProcessBiquadCascade(lp2, splitSlopeFlag, b);
  bands.high = ProcessBiquadCascade(hp2, splitSlopeFlag, b);
  return bands;
}

namespace {
// At 0 Hz (or for a value that is not a number) the low-pass has a double pole at DC; keep every
// crossover at 1 Hz or above. The upper limit below the Nyquist frequency is DesignBiquad's.
constexpr double kLowestCrossover_Hz = 1.0;
double Sane(double frequency_Hz) { return frequency_Hz >= kLowestCrossover_Hz ? frequency_Hz : kLowestCrossover_Hz; }
} // namespace

void SetupCrossoverBank(CrossoverBank& bank, int slopeIndex, double crossover1_Hz, double crossover2_Hz,
                        double rate_Hz) {
  crossover1_Hz = Sane(crossover1_Hz);
  crossover2_Hz = Sane(crossover2_Hz);
  DesignCrossoverFilter(bank.hp1, kBiquadHighPass, slopeIndex, crossover1_Hz, rate_Hz);
  DesignCrossoverFilter(bank.lp1, kBiquadLowPass, slopeIndex, crossover1_Hz, rate_Hz);
  DesignCrossoverFilter(bank.hp2, kBiquadHighPass, slopeIndex, crossover2_Hz, rate_Hz);
  DesignCrossoverFilter(bank.lp2, kBiquadLowPass, slopeIndex, crossover2_Hz, rate_Hz);
  DesignCrossoverAllPass(bank.ap2, slopeIndex, crossover2_Hz, rate_Hz);
}

void ResetCrossoverBank(CrossoverBank& bank) {
  bank.hp1.Clear();
  bank.lp1.Clear();
  bank.hp2.Clear();
  bank.lp2.Clear();
  bank.ap2.Clear();
  bank.splitSlopeFlag = 0;
  bank.bands = {};
}
