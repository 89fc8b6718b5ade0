/*
 * Runs the per-sample three-band split and handles design changes for one bank.
 * CrossoverCascades::Split feeds the input both to lp1 followed by the crossover-2 all-pass (the
 * low band) and to hp1, whose output feeds lp2 (mid) and hp2 (high). SetupCrossoverBank records
 * the wanted design: the first setup designs it at once, and later ones call StartFade. StartFade
 * moves the running cascades to outgoing and designs fresh ones from silence. CrossoverBank::Split
 * then blends the two designs while fadeLeft counts down.
 */
#include "CrossoverBank.h"

#include <cmath>

#include "CrossoverDesign.h"

namespace ferrolith {

CrossoverBands CrossoverCascades::Split(int32_t splitSlopeFlag, double x) {
  CrossoverBands bands;
  const double a = ProcessBiquadCascade(lp1, splitSlopeFlag, x);
  bands.low = ProcessCrossoverAllPass(ap2, splitSlopeFlag, a);
  const double b = ProcessBiquadCascade(hp1, splitSlopeFlag, x);
  bands.mid = ProcessBiquadCascade(lp2, splitSlopeFlag, b);
  bands.high = ProcessBiquadCascade(hp2, splitSlopeFlag, b);
  return bands;
}

void CrossoverCascades::Clear() {
  hp1.Clear();
  lp1.Clear();
  hp2.Clear();
  lp2.Clear();
  ap2.Clear();
}

namespace {

// At 0 Hz (or for a value that is not a number) the low-pass has a double pole at DC; keep every
// crossover at 1 Hz or above. The upper limit below the Nyquist frequency is DesignBiquad's.
constexpr double kLowestCrossover_Hz = 1.0;
double Sane(double frequency_Hz) { return frequency_Hz >= kLowestCrossover_Hz ? frequency_Hz : kLowestCrossover_Hz; }

int32_t SlopeFlag(int slopeIndex) { return slopeIndex > 0 ? 1 : 0; }

void Design(CrossoverCascades& cascades, const CrossoverDesignPoint& point) {
  DesignCrossoverFilter(cascades.hp1, kBiquadHighPass, point.slopeIndex, point.crossover1_Hz, point.rate_Hz);
  DesignCrossoverFilter(cascades.lp1, kBiquadLowPass, point.slopeIndex, point.crossover1_Hz, point.rate_Hz);
  DesignCrossoverFilter(cascades.hp2, kBiquadHighPass, point.slopeIndex, point.crossover2_Hz, point.rate_Hz);
  DesignCrossoverFilter(cascades.lp2, kBiquadLowPass, point.slopeIndex, point.crossover2_Hz, point.rate_Hz);
  DesignCrossoverAllPass(cascades.ap2, point.slopeIndex, point.crossover2_Hz, point.rate_Hz);
}

// The running design moves to `outgoing`; the wanted one starts from silence in its place.
void StartFade(CrossoverBank& bank) {
  // The base subobject holds the cascades Split runs. Copying it keeps the old coefficients and
  // state, so the outgoing design carries on without a jump.
  CrossoverCascades& running = bank;
  bank.outgoing = running;
  // This must be read before design is overwritten below, so that the outgoing cascades keep the
  // slope they were designed for.
  bank.outgoingSlopeFlag = SlopeFlag(bank.design.slopeIndex);
  running.Clear();
  bank.design = bank.wanted;
  Design(bank, bank.design);
  // At 48000 Hz this gives 240 samples. A rate of 0 rounds to 0 and is raised to 1, so Split never
  // divides by zero.
  const double length = std::round(CrossoverBank::kCrossfade_s * bank.design.rate_Hz);
  bank.fadeLength = length >= 1.0 ? static_cast<int32_t>(length) : 1;
  bank.fadeLeft = bank.fadeLength;
}

} // namespace

CrossoverBands CrossoverBank::Split(int slopeIndex, double x) {
  if (fadeLeft == 0) {
    // With no fade running, the caller's slopeIndex picks how many sections run.
    splitSlopeFlag = SlopeFlag(slopeIndex);
    bands = CrossoverCascades::Split(splitSlopeFlag, x);
    return bands;
  }
  splitSlopeFlag = SlopeFlag(design.slopeIndex);
  const CrossoverBands in = CrossoverCascades::Split(splitSlopeFlag, x);
  const CrossoverBands out = outgoing.Split(outgoingSlopeFlag, x);
  --fadeLeft;
  // The old design's share; each band lies between the two designs' bands.
  const double share = static_cast<double>(fadeLeft) / static_cast<double>(fadeLength);
  bands = {in.low + share * (out.low - in.low), in.mid + share * (out.mid - in.mid),
           in.high + share * (out.high - in.high)};
  // A setup that arrived during the fade only changed wanted; it starts here, chained to the fade
  // that just ended.
  if (fadeLeft == 0 && !(wanted == design)) StartFade(*this);
  return bands;
}

void SetupCrossoverBank(CrossoverBank& bank, int slopeIndex, double crossover1_Hz, double crossover2_Hz,
                        double rate_Hz) {
  bank.wanted = {slopeIndex, Sane(crossover1_Hz), Sane(crossover2_Hz), rate_Hz};
  // On the first setup there is no old state to ring, so the design takes over without a fade.
  if (!bank.designed) {
    bank.designed = true;
    bank.design = bank.wanted;
    Design(bank, bank.design);
    return;
  }
  // During a fade only wanted changes; Split starts the next fade when this one ends.
  if (!bank.Fading() && !(bank.wanted == bank.design)) StartFade(bank);
}

void ResetCrossoverBank(CrossoverBank& bank) {
  bank.Clear();
  bank.outgoing.Clear();
  bank.splitSlopeFlag = 0;
  bank.bands = {};
  bank.designed = false;
  bank.design = bank.wanted = {};
  bank.outgoingSlopeFlag = 0;
  bank.fadeLength = bank.fadeLeft = 0;
}

} // namespace ferrolith
