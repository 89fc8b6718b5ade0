// The three-band chain: the IIR or linear-phase split, stages 1 to 3 on one band each, solo and
// mute, the multiband output volume, the choice of what is heard, the input meters and the peak
// history of the selected band; sample by sample, or through runs of samples where nothing ramps.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "DspMath.h"
#include "ProcessingEngine.h"
#include "StereoChannelMap.h"
#include "VectorPath.h"

namespace ferrolith {

namespace {

// Band k is handled by clip stage k + 1, so settings and stages are indexed one above the band
// throughout.
constexpr int kNumBands = 3;

// Solo wins over mute: while any band is soloed only soloed bands are heard.
std::array<double, kNumBands> BandGains(const GlobalSettings& settings) {
  // Solo state is gathered across all bands first because each band's heard rule depends on it.
  // For example, solo on band 1 with mute on band 0 gives gains {0, 1, 0}, while no solo and a
  // mute on band 2 gives {1, 1, 0}.
  bool anySolo = false;
  for (int k = 0; k < kNumBands; ++k)
    anySolo = anySolo || settings.clipStage[static_cast<std::size_t>(k + 1)].solo >= 1;
  // Gains are only 0 or 1, applied as multipliers in the sum, so an unheard band is still
  // processed but adds nothing to the output.
  std::array<double, kNumBands> gains{};
  for (int k = 0; k < kNumBands; ++k) {
    const ClipStageSettings& stage = settings.clipStage[static_cast<std::size_t>(k + 1)];
    const bool heard = anySolo ? stage.solo >= 1 : stage.mute < 1;
    gains[static_cast<std::size_t>(k)] = heard ? 1.0 : 0.0;
  }
  return gains;
}

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using Octet = double __attribute__((vector_size(64)));

// out[i] = g * (the sum of gain[k] * bands[k][i]) for the first whole vectors of count samples,
// each summed in the same order as alone; returns how many samples it did.
template <typename V>
[[gnu::always_inline]] inline int32_t SumBandVectors(const std::array<double, kNumBands>& gain, double g,
                                                     const std::array<const double*, kNumBands>& bands, double* out,
                                                     int32_t count) {
  // The width in doubles: 2 for Pair, 4 for Quad and 8 for Octet.
  constexpr auto kWidth = static_cast<int32_t>(sizeof(V) / sizeof(double));
  int32_t i = 0;
  // Only whole vectors are done. With Quad and a count of 13, i steps 0, 4, 8 and 12 is returned,
  // leaving one sample to the caller.
  for (; i + kWidth <= count; i += kWidth) {
    V sum{};
    // Bands are added from zero in order 0 to 2, with g applied after the sum, exactly as in the
    // scalar tail loop. Vector and scalar samples therefore round alike.
    for (std::size_t k = 0; k < kNumBands; ++k) {
      V band;
      // The memcpy loads and stores put no alignment requirement on the band or output pointers.
      std::memcpy(&band, bands[k] + i, sizeof band);
      sum += gain[k] * band;
    }
    const V scaled = g * sum;
    std::memcpy(out + i, &scaled, sizeof scaled);
  }
  return i;
}

// The eight- and four-wide forms; the file is built without contraction, so no product fuses with
// its sum.
__attribute__((target("avx512f"))) int32_t SumBandOctets(const std::array<double, kNumBands>& gain, double g,
                                                         const std::array<const double*, kNumBands>& bands, double* out,
                                                         int32_t count) {
  // This needs AVX-512 support; it is reached only through SumBandsOnPath when BestVectorPath
  // reports that path.
  return SumBandVectors<Octet>(gain, g, bands, out, count);
}

__attribute__((target("avx2"))) int32_t SumBandQuads(const std::array<double, kNumBands>& gain, double g,
                                                     const std::array<const double*, kNumBands>& bands, double* out,
                                                     int32_t count) {
  return SumBandVectors<Quad>(gain, g, bands, out, count);
}

// The portable path returns 0, leaving every sample to the Pair vectors and the scalar loop in
// SumBands.
int32_t SumBandsOnPath(VectorPath path, const std::array<double, kNumBands>& gain, double g,
                       const std::array<const double*, kNumBands>& bands, double* out, int32_t count) {
  switch (path) {
    case VectorPath::kAvx512: return SumBandOctets(gain, g, bands, out, count);
    case VectorPath::kAvx2: return SumBandQuads(gain, g, bands, out, count);
    case VectorPath::kPortable: break;
  }
  return 0;
}

void SumBands(const std::array<double, kNumBands>& gain, double g, const std::array<const double*, kNumBands>& bands,
              double* out, int32_t count) {
  // After the widest path, Pair vectors take the remaining pairs and the scalar loop takes at most
  // one sample. For a count of 13, AVX2 does 12 with quads and 1 scalar; the portable path does 12
  // with pairs and 1 scalar.
  int32_t i = SumBandsOnPath(BestVectorPath(), gain, g, bands, out, count);
  // SumBandVectors indexes from zero, so both the band pointers and the output are offset by the
  // samples already done.
  const std::array<const double*, kNumBands> rest{bands[0] + i, bands[1] + i, bands[2] + i};
  i += SumBandVectors<Pair>(gain, g, rest, out + i, count - i);
  for (; i < count; ++i) {
    double sum = 0.0;
    for (std::size_t k = 0; k < kNumBands; ++k) sum += gain[k] * bands[k][i];
    out[i] = g * sum;
  }
}

} // namespace

// When the buffers do not form a stereo pair, the call returns without processing or writing any
// output.
void ProcessingEngine::ProcessChain(const double* const* in, double* const* out, int32_t frames, int32_t n, int32_t m,
                                    const GlobalSettings& settings, const BlockContext& context) {
  StereoPair pair;
  if (!StereoPair::Of(in, out, n, m, pair)) return;
  if (mActiveChain == Chain::kSingleBand) ProcessSingleBand(pair, frames, settings, context);
  else ProcessMultiBand(pair, frames, settings, context);
}

void ProcessingEngine::ProcessMultiBand(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                                        const BlockContext& context) {
  const double* srcL = pair.inL;
  const double* srcR = pair.inR;
  double* dstL = pair.outL;
  double* dstR = pair.outR;

  // The linear-phase split runs over the whole block before any stage, so both the per-sample loop
  // and the run path read its band outputs by indexing into the block.
  const bool linearPhase = mActiveChain == Chain::kMultiBandLinearPhase;
  if (linearPhase) {
    mLinearPhase.Split(srcL, srcR, frames);
    mLinearPhaseClean = false;
  }
  std::array<ClipStage::Context, kNumBands> stageContext{};
  for (int k = 0; k < kNumBands; ++k)
    stageContext[static_cast<std::size_t>(k)] = StageContext(k + 1, settings, context);

  // Nothing ramps and nobody listens to the delta: the split and the stages work through runs.
  // A stage that is off takes no part, so its ramps do not matter.
  bool steady = RunsPossible() && !mMbOutputVolume.Changed();
  for (std::size_t stage = 1; stage <= kNumBands; ++stage) {
    steady = steady && (settings.clipStage[stage].active < 1 || mStages[stage].Steady());
  }
  if (steady) {
    ProcessMultiBandRuns(pair, frames, settings, stageContext);
    return;
  }

  const std::array<double, kNumBands> bandGain = BandGains(settings);
  const int slope = settings.mbFilterSlope;
  const int selectedBand = std::clamp(settings.activeBand, 0, kNumBands - 1);
  const bool monitor = settings.monitorMode == 1;
  // Each sample after the first advances the volume ramp, and DbToAmp is recomputed only when the
  // dB value actually changes. A settled ramp costs no conversion per sample.
  double volume_dB = mMbOutputVolume.Next();
  double g = dspmath::DbToAmp(volume_dB);
  for (int32_t i = 0; i < frames; ++i) {
    if (i > 0) {
      const double next_dB = mMbOutputVolume.Next();
      if (next_dB != volume_dB) g = dspmath::DbToAmp(volume_dB = next_dB);
    }
    // d is the ramp position on a 0 to 100 scale, handed to each stage. Below 100, the output
    // blends processed and delta. With c = 0.25 the output is g * (0.25 * sum + 0.75 * (drySum -
    // sum)).
    const double c = mDeltaRamp.Next();
    const double d = 100.0 * c;

    std::array<std::array<double, 2>, kNumBands> band;
    if (linearPhase) {
      for (int k = 0; k < kNumBands; ++k) {
        band[static_cast<std::size_t>(k)] = {mLinearPhase.BandOutput(2 * k)[i], mLinearPhase.BandOutput(2 * k + 1)[i]};
      }
    } else {
      const CrossoverBands l = mCrossover[0].Split(slope, srcL[i]);
      const CrossoverBands r = mCrossover[1].Split(slope, srcR[i]);
      band = {{{l.low, r.low}, {l.mid, r.mid}, {l.high, r.high}}};
    }

    // This tap stays as constructed when the selected band's stage is off, and the meters and
    // monitor then read it as it is.
    StageTap selected;
    std::array<double, 2> sum{};
    std::array<double, 2> drySum{};
    for (int k = 0; k < kNumBands; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      // drySum takes the band before processing; Process then rewrites bL and bR in place, so the
      // gain-weighted sum uses the processed values.
      auto& [bL, bR] = band[kk];
      drySum[0] += bL;
      drySum[1] += bR;
      const std::size_t stage = kk + 1;
      if (settings.clipStage[stage].active >= 1) {
        StageTap tap;
        mStages[stage].Process(bL, bR, tap, d, settings.clipStage[stage], stageContext[kk]);
        if (k == selectedBand) selected = tap;
      }
      sum[0] += bandGain[kk] * bL;
      sum[1] += bandGain[kk] * bR;
    }

    double oL;
    double oR;
    // The monitor hears the selected band's own delta or output, without the multiband volume g.
    if (d < 100.0) {
      if (monitor) {
        oL = selected.delta[0];
        oR = selected.delta[1];
      } else {
        oL = g * (c * sum[0] + (1.0 - c) * (drySum[0] - sum[0]));
        oR = g * (c * sum[1] + (1.0 - c) * (drySum[1] - sum[1]));
      }
    } else if (monitor) {
      oL = selected.out[0];
      oR = selected.out[1];
    } else {
      oL = g * sum[0];
      oR = g * sum[1];
    }
    dstL[i] = oL;
    if (pair.writesRight) dstR[i] = oR;
    // The meters and peak history follow only the selected band, one step per sample.
    MeterStep(selected);
    PeakHistoryStep(selected, settings);
  }
}

void ProcessingEngine::ProcessMultiBandRuns(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                                            const std::array<ClipStage::Context, kNumStages - 1>& stageContext) {
  const double* srcL = pair.inL;
  const double* srcR = pair.inR;
  double* dstL = pair.outL;
  double* dstR = pair.outR;
  const bool writesRight = pair.writesRight;
  constexpr int32_t kRun = ChainRunRoom::kBandRun;
  const std::array<double, kNumBands> bandGain = BandGains(settings);
  const bool linearPhase = mActiveChain == Chain::kMultiBandLinearPhase;
  const int selectedBand = std::clamp(settings.activeBand, 0, kNumBands - 1);
  const bool monitor = settings.monitorMode == 1;
  // The steady path was chosen only while the volume is not changing, so its target gain holds for
  // the whole block.
  const double g = dspmath::DbToAmp(mMbOutputVolume.Target());

  constexpr int32_t kSplitLength = ChainRunRoom::kSplitLength;
  auto& split = mRunRoom->split;
  auto& processed = mRunRoom->processed;
  const std::array<double*, 2 * kNumBands> splitData{split[0].data(), split[1].data(), split[2].data(),
                                                     split[3].data(), split[4].data(), split[5].data()};
  // The selected band's stage reports to the meters and the monitor; an inactive one reports
  // silence, as a stage that never ran.
  ClipStage::Run& selected = mRunRoom->metered;
  ClipStage::Run& unselected = mRunRoom->unmetered;
  // ProcessRun never writes the selected Run when that stage is off, so it is zeroed here once per
  // block. Clearing levelsFollowed sends MeterRun down its plain measuring path.
  if (settings.clipStage[static_cast<std::size_t>(selectedBand + 1)].active < 1) {
    for (auto* values :
         {&selected.gainedL, &selected.gainedR, &selected.mixedL, &selected.mixedR, &selected.outL, &selected.outR}) {
      values->fill(0.0);
    }
    selected.levelsFollowed = false;
    selected.unitsOutputL = selected.unitsOutputR = nullptr;
  }
  // Runs are kRun samples long; the last run of a block may be shorter.
  for (int32_t start = 0; start < frames; start += kRun) {
    const int32_t count = std::min(kRun, frames - start);
    std::array<const double*, 2 * kNumBands> bands;
    if (linearPhase) {
      for (int32_t j = 0; j < 2 * kNumBands; ++j) {
        bands[static_cast<std::size_t>(j)] = mLinearPhase.BandOutput(j) + start;
      }
    } else {
      // Starts advance by kRun, so a crossover chunk is refilled only when a run begins on a
      // multiple of kSplitLength. The runs in between read their offset within that chunk, which
      // requires kSplitLength to be a whole number of runs.
      const int32_t splitAt = start % kSplitLength;
      if (splitAt == 0) {
        SplitStereoRun(mCrossover[0], mCrossover[1], settings.mbFilterSlope, srcL + start, srcR + start,
                       std::min(kSplitLength, frames - start), splitData, mRunRoom->crossover);
      }
      for (std::size_t j = 0; j < bands.size(); ++j) bands[j] = splitData[j] + splitAt;
    }
    // What each band adds to the sum: an inactive band passes unprocessed.
    std::array<const double*, 2 * kNumBands> heard = bands;
    for (int k = 0; k < kNumBands; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      const std::size_t stage = kk + 1;
      if (settings.clipStage[stage].active < 1) continue;
      double* pL = processed[2 * kk].data();
      double* pR = processed[2 * kk + 1].data();
      // All unselected bands write into one shared Run, since only the selected band's Run is
      // metered or monitored.
      mStages[stage].ProcessRun(bands[2 * kk], bands[2 * kk + 1], pL, pR, count,
                                k == selectedBand ? selected : unselected, settings.clipStage[stage], stageContext[kk]);
      heard[2 * kk] = pL;
      heard[2 * kk + 1] = pR;
    }
    if (monitor) {
      // As in the per-sample loop, the monitor copies the selected stage's output without the
      // volume g.
      std::copy_n(selected.OutLeft(), count, dstL + start);
      if (writesRight) std::copy_n(selected.OutRight(), count, dstR + start);
    } else {
      // Split outputs alternate left and right per band, so even indices feed the left sum and odd
      // indices feed the right.
      SumBands(bandGain, g, {heard[0], heard[2], heard[4]}, dstL + start, count);
      if (writesRight) SumBands(bandGain, g, {heard[1], heard[3], heard[5]}, dstR + start, count);
    }
    // Each run is metered after its output is written, from the selected band's Run only.
    MeterRun(selected, count, settings);
  }
}

} // namespace ferrolith
