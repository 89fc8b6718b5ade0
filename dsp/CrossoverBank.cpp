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

void SetupCrossoverBank(CrossoverBank& bank, int slopeIndex, double crossover1_Hz, double crossover2_Hz,
                        double rate_Hz) {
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
