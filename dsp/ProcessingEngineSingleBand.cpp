// The single-band chain: stage 0 on the whole signal, the choice of what is heard (normal, delta,
// monitor), the input meters and the peak history.

#include <algorithm>
#include <array>
#include <cmath>

#include "ProcessingEngine.h"
#include "StereoChannelMap.h"

// Builds the stage settings for stage index stage: its saturation type, smart silence on for any
// mode above 0, and pointers to the engine's two deltaClip_ entries. The block context is not
// used.
ClipStage::Context ProcessingEngine::StageContext(int stage, const GlobalSettings& settings,
                                                  const BlockContext& /*context*/) {
  ClipStage::Context c;
  c.saturationType = settings.clipStage[static_cast<std::size_t>(stage)].satType;
  c.smartSilence = settings.smartSilenceMode > 0;
  c.deltaLeft = &deltaClip_[0];
  c.deltaRight = &deltaClip_[1];
  return c;
}

// Runs stage 0 over frames samples of pair, writing outL always and outR only when writesRight is
// set, and feeding the input meters and the peak history for every sample.
void ProcessingEngine::ProcessSingleBand(const StereoPair& pair, int32_t frames,
                                         const GlobalSettings& settings,
                                         const BlockContext& context) {
  const ClipStage::Context stageContext = StageContext(0, settings, context);
  const ClipStageSettings& stageSettings = settings.clipStage[0];
  ClipStage& stage = stages_[0];
  // Nothing ramps and nobody listens to the delta: the stage works through runs of samples.
  if (RunsPossible() && stage.Steady()) {
    ProcessSingleBandRuns(pair, frames, settings, stageContext);
    return;
  }
  for (int32_t i = 0; i < frames; ++i) {
    double L = pair.inL[i];
    double R = pair.inR[i];
    // The ramp value scaled to percent. Any value under 100 makes the delta tap what is heard for
    // this sample; at exactly 100 the monitor setting decides.
    const double d = 100.0 * deltaRamp_.Next();
    StageTap tap;
    // L and R are updated in place to the processed sample, which is what is heard when neither
    // the delta nor monitor mode 1 applies.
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
    // Both meter steps take the tap whichever output was chosen, so the meters follow the stage
    // and not what is heard.
    MeterStep(tap);
    PeakHistoryStep(tap, settings);
  }
}

// Makes the same output choice as the per-sample loop but without the delta branch, over chunks of
// ClipStage::Run::kLength; the last chunk may be shorter, e.g. frames = 2 kLength + 5 gives two
// full chunks and one of 5.
void ProcessingEngine::ProcessSingleBandRuns(const StereoPair& pair, int32_t frames,
                                             const GlobalSettings& settings,
                                             const ClipStage::Context& stageContext) {
  constexpr int32_t kRun = ClipStage::Run::kLength;
  ClipStage::Run run;
  std::array<double, kRun> decodedL;
  std::array<double, kRun> decodedR;
  const bool monitor = settings.monitorMode == 1;
  for (int32_t start = 0; start < frames; start += kRun) {
    const int32_t count = std::min(kRun, frames - start);
    // decodedL/R receive what is heard in normal mode; run receives the per-sample values that
    // monitor mode and the meters read below.
    stages_[0].ProcessRun(pair.inL + start, pair.inR + start, decodedL.data(), decodedR.data(), count, run,
                          settings.clipStage[0], stageContext);
    const double* heardL = monitor ? run.outL.data() : decodedL.data();
    const double* heardR = monitor ? run.outR.data() : decodedR.data();
    std::copy_n(heardL, count, pair.outL + start);
    if (pair.writesRight) std::copy_n(heardR, count, pair.outR + start);
    MeterRun(run, count, settings);
  }
}

// MeterStep and PeakHistoryStep for each sample of a run.
void ProcessingEngine::MeterRun(const ClipStage::Run& run, int32_t count,
                                const GlobalSettings& settings) {
  constexpr int32_t kRun = ClipStage::Run::kLength;
  std::array<double, kRun> levelL;
  std::array<double, kRun> levelR;
  std::array<double, kRun> levelMax;
  // The level arrays are filled only up to count, the same count that ProcessRuns reads.
  for (int32_t i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    levelL[k] = std::fabs(run.gainedL[k]);
    levelR[k] = std::fabs(run.gainedR[k]);
    levelMax[k] = std::max(levelL[k], levelR[k]);
  }
  // The five envelopes get the same inputs as in MeterStep: the larger of the two channel levels
  // for the clip envelope, and each channel's own level for its level and hold meters.
  PeakEnvelope::ProcessRuns<5>({&clipLevelEnvelope_, &meterInLevel_[0], &meterInHold_[0],
                                &meterInLevel_[1], &meterInHold_[1]},
                               {levelMax.data(), levelL.data(), levelL.data(), levelR.data(),
                                levelR.data()},
                               count);
  // Same gate as PeakHistoryStep, checked once for the whole run; the envelopes above still run
  // while the display is paused.
  if (settings.peakDisplayPause != 0 || settings.disableDisplayAnimations != 0) return;
  for (int32_t i = 0; i < count;) {
    // The samples before the one that completes a point only raise its maxima.
    const int32_t plain = std::min(count - i, peakHistory_.pointLength - 1 - peakHistory_.counter);
    // Example: pointLength 64, counter 60 and 10 samples left gives 3 samples that raise
    // currentMax and take counter to 63. Then plain is 0 and the next sample goes through
    // PeakHistoryStep; plain is also 0 or below whenever counter is already at pointLength - 1 or
    // beyond.
    if (plain > 0) {
      double gained = peakHistory_.currentMax[0];
      double mixed = peakHistory_.currentMax[1];
      for (const int32_t end = i + plain; i < end; ++i) {
        const auto k = static_cast<std::size_t>(i);
        gained = std::max(gained, std::max(std::fabs(run.gainedL[k]), std::fabs(run.gainedR[k])));
        mixed = std::max(mixed, std::max(std::fabs(run.mixedL[k]), std::fabs(run.mixedR[k])));
      }
      // currentMax holds the gained maximum first and the mixed second, the order in which
      // PeakHistoryStep passes them to Add.
      peakHistory_.currentMax = {gained, mixed};
      peakHistory_.counter += plain;
      continue;
    }
    const auto k = static_cast<std::size_t>(i++);
    // Only gained and mixed are set, because they are the only tap fields that PeakHistoryStep
    // reads.
    StageTap tap;
    tap.gained = {run.gainedL[k], run.gainedR[k]};
    tap.mixed = {run.mixedL[k], run.mixedR[k]};
    PeakHistoryStep(tap, settings);
  }
}

void ProcessingEngine::MeterStep(const StageTap& tap) {
  clipLevelEnvelope_.Process(tap.maxGained);
  const double l = std::fabs(tap.gained[0]);
  const double r = std::fabs(tap.gained[1]);
  meterInLevel_[0].Process(l);
  meterInHold_[0].Process(l);
  meterInLevel_[1].Process(r);
  meterInHold_[1].Process(r);
}

// Turns the sample's larger absolute gained and mixed levels into peak history points and hands
// finished records to sink_, unless the display is paused or animations are off.
void ProcessingEngine::PeakHistoryStep(const StageTap& tap, const GlobalSettings& settings) {
  if (settings.peakDisplayPause != 0 || settings.disableDisplayAnimations != 0) return;
  const double gained = std::max(std::fabs(tap.gained[0]), std::fabs(tap.gained[1]));
  const double mixed = std::max(std::fabs(tap.mixed[0]), std::fabs(tap.mixed[1]));
  // Add returns true only for the sample that completes a point; every other sample ends here.
  if (!peakHistory_.Add(gained, mixed)) return;

  // A completed point is sent when the next one completes; a reset request rides on the first
  // record pushed after it was made.
  const bool resetRequested = peakDisplayResetRequested_.exchange(false, std::memory_order_acq_rel);
  // The header is rewritten before every push. When sink_ is null the record is dropped, but the
  // pending count is still cleared.
  if (peakHistoryPending_ > 0) {
    PeakHistoryRecord& r = peakHistoryRecord_;
    r.controlTag = PeakHistoryRecord::kControlTag;
    r.channelCount = 5;
    r.channelOffset = 0;
    r.countA = 1;
    r.countB = 1;
    r.sampleRate = static_cast<float>(processingRate_);
    r.reset = resetRequested ? 1 : 0;
    if (sink_) sink_->PushPeakHistoryRecord(r);
    peakHistoryPending_ = 0;
  }
  // As this function leaves it, pending is 0 here, so the values go to value[0] and value[1]: the
  // mixed maximum of the completed point first, then the gained one.
  const auto p = static_cast<std::size_t>(peakHistoryPending_);
  peakHistoryRecord_.value[p] = static_cast<float>(peakHistory_.previousMax[1]);
  peakHistoryRecord_.value[p + 1] = static_cast<float>(peakHistory_.previousMax[0]);
  ++peakHistoryPending_;
}
