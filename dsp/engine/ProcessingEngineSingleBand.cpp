// The single-band chain: stage 0 on the whole signal and the choice of what is heard (normal,
// delta, monitor); the stage's meters and peak history are fed in ProcessingEngineMeters.

#include <algorithm>
#include <array>

#include "ProcessingEngine.h"
#include "StereoChannelMap.h"

namespace ferrolith {

ClipStage::Context ProcessingEngine::StageContext(int stage, const GlobalSettings& settings,
                                                  const BlockContext& /*context*/) {
  ClipStage::Context c;
  c.saturationType = settings.clipStage[static_cast<std::size_t>(stage)].satType;
  c.smartSilence = settings.smartSilenceMode > 0;
  c.deltaLeft = &mDeltaClip[0];
  c.deltaRight = &mDeltaClip[1];
  c.levelChains = StageLevelChains(stage, settings);
  return c;
}

void ProcessingEngine::ProcessSingleBand(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                                         const BlockContext& context) {
  const ClipStage::Context stageContext = StageContext(0, settings, context);
  const ClipStageSettings& stageSettings = settings.clipStage[0];
  ClipStage& stage = mStages[0];
  // Nothing ramps and nobody listens to the delta: the stage works through runs of samples.
  if (RunsPossible() && stage.Steady()) {
    ProcessSingleBandRuns(pair, frames, settings, stageContext);
    return;
  }
  for (int32_t i = 0; i < frames; ++i) {
    double L = pair.inL[i];
    double R = pair.inR[i];
    const double d = 100.0 * mDeltaRamp.Next();
    StageTap tap;
    stage.Process(L, R, tap, d, stageSettings, stageContext);
    double oL = L;
    double oR = R;
    if (d < 100.0) {
      oL = tap.delta[0];
      oR = tap.delta[1];
    } else if (settings.monitorMode == 1) {
      oL = tap.out[0];
      oR = tap.out[1];
    }
    pair.outL[i] = oL;
    if (pair.writesRight) pair.outR[i] = oR;
    MeterStep(tap);
    PeakHistoryStep(tap, settings);
  }
}

void ProcessingEngine::ProcessSingleBandRuns(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                                             const ClipStage::Context& stageContext) {
  constexpr int32_t kRun = ClipStage::Run::kLength;
  ClipStage::Run& run = mRunRoom->metered;
  auto& [decodedL, decodedR] = mRunRoom->decoded;
  const bool monitor = settings.monitorMode == 1;
  // The decoded pair goes straight to the output where that is what is heard: the chain reads
  // copies of the input, never the output buffers. A single output channel takes the left alone.
  const bool decodeToOutput = !monitor && pair.writesRight;
  for (int32_t start = 0; start < frames; start += kRun) {
    const int32_t count = std::min(kRun, frames - start);
    double* toL = decodeToOutput ? pair.outL + start : decodedL.data();
    double* toR = decodeToOutput ? pair.outR + start : decodedR.data();
    mStages[0].ProcessRun(pair.inL + start, pair.inR + start, toL, toR, count, run, settings.clipStage[0],
                          stageContext);
    if (!decodeToOutput) {
      const double* heardL = monitor ? run.OutLeft() : decodedL.data();
      const double* heardR = monitor ? run.OutRight() : decodedR.data();
      std::copy_n(heardL, count, pair.outL + start);
      if (pair.writesRight) std::copy_n(heardR, count, pair.outR + start);
    }
    // At the base rate the chain's runs are the output stage's.
    MeterRun(run, count, settings, mFactor == 1 ? start : -1);
  }
}

} // namespace ferrolith
