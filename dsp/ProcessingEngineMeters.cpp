// The engine's measurements: transport following and resets, the stage meters and peak history
// fed by the chains, the output meters, loudness and spectrum feed fed by the output stage, and
// the readouts published for the editor.

#include <algorithm>
#include <array>
#include <cmath>

#include "ProcessingEngine.h"

// Transport counts as running unless sync mode is on and the host reports a tempo; only then does
// the host's running flag decide. A stop-to-run edge requests a measurement reset and a peak
// display reset, and the score meters of every stage integrate only while running.
void ProcessingEngine::FollowTransport(const GlobalSettings& settings, const BlockContext& context) {
  bool running = true;
  if (settings.dawSyncMode > 0 && context.hasTransportTempo) {
    running = context.transportRunning;
    // Only the rising edge requests resets, so a transport that keeps running clears nothing.
    // ProcessPiece collects the measurement request right after this call, so the reset lands in
    // the same piece.
    if (running && !transportRunning_) {
      RequestMeasurementReset();
      RequestPeakDisplayReset();
    }
  }
  // Kept so that the next call can see the edge; loudness in the output runs also reads it.
  transportRunning_ = running;
  for (ClipStage& stage : stages_) {
    for (ClipUnit* unit : {&stage.LeftUnit(), &stage.RightUnit()}) {
      unit->ClipMeter().integrating = running;
      unit->AmountMeter().integrating = running;
    }
  }
}

// Clears the score meters of the stage units, both loudness meters, the input and output level and
// hold envelopes and the sample peak maxima. The final and delta clip units' meters are left as
// they are. SwitchFactor calls this too.
void ProcessingEngine::ResetMeasurements() {
  for (ClipStage& stage : stages_) {
    for (ClipUnit* unit : {&stage.LeftUnit(), &stage.RightUnit()}) {
      unit->ClipMeter().Clear();
      unit->AmountMeter().Clear();
    }
  }
  ClearLoudnessMeter(loudnessIn_);
  ClearLoudnessMeter(loudnessOut_);
  for (auto* envelopes : {&meterInLevel_, &meterInHold_, &meterOutLevel_, &meterOutHold_}) {
    for (PeakEnvelope& e : *envelopes) e.Clear();
  }
  // These are running maxima of absolute values, so zero lets the first sample set them.
  peakMaxIn_ = 0.0;
  peakMaxOut_ = 0.0;
}

// PushSpectrumSample for each sample of a run: a full frame still goes out only when the next
// sample arrives.
void ProcessingEngine::PushSpectrumRun(const double* dryL, const double* dryR, const double* wetL,
                                       const double* wetR, int32_t count) {
  // While the frame has room, a bulk copy fills as much of it as the run allows; a full frame
  // sends one sample through PushSpectrumSample, which sends the frame and starts the next.
  // Example: fill is kLength-3 and count is 10. Three samples complete the frame (j=3). Sample 3
  // sends it and leaves fill at 1. The remaining six are copied in bulk.
  for (int32_t j = 0; j < count;) {
    if (spectrumFill_ >= SpectrumFrame::kLength) PushSpectrumSample(0.5 * (dryL[j] + dryR[j]), 0.5 * (wetL[j] + wetR[j]));
    else {
      const int32_t room = std::min(count - j, SpectrumFrame::kLength - spectrumFill_);
      const auto fill = static_cast<std::size_t>(spectrumFill_);
      for (int32_t i = 0; i < room; ++i) {
        // Signal A is the mono mean of the dry input and B that of the wet output, stored as
        // float.
        spectrumFrame_.signalA[fill + static_cast<std::size_t>(i)] = static_cast<float>(0.5 * (dryL[j + i] + dryR[j + i]));
        spectrumFrame_.signalB[fill + static_cast<std::size_t>(i)] = static_cast<float>(0.5 * (wetL[j + i] + wetR[j + i]));
      }
      spectrumFill_ += room;
      j += room;
      continue;
    }
    ++j;
  }
}

// The header is written just before sending, with the base sample rate. A frame completed at the
// end of a block goes out only with the first sample of a later one.
void ProcessingEngine::PushSpectrumSample(double dry, double wet) {
  if (spectrumFill_ >= SpectrumFrame::kLength) {
    spectrumFrame_.controlTag = SpectrumFrame::kControlTag;
    spectrumFrame_.channelCount = 2;
    spectrumFrame_.channelOffset = 0;
    spectrumFrame_.countA = SpectrumFrame::kLength;
    spectrumFrame_.countB = SpectrumFrame::kLength;
    spectrumFrame_.sampleRate = static_cast<float>(setup_.sampleRate);
    spectrumFrame_.reset = 0;
    if (sink_) sink_->PushSpectrumFrame(spectrumFrame_);
    spectrumFill_ = 0;
  }
  const auto i = static_cast<std::size_t>(spectrumFill_);
  spectrumFrame_.signalA[i] = static_cast<float>(dry);
  spectrumFrame_.signalB[i] = static_cast<float>(wet);
  ++spectrumFill_;
}

// MeterStep and PeakHistoryStep for each sample of a run.
void ProcessingEngine::MeterRun(const ClipStage::Run& run, int32_t count,
                                const GlobalSettings& settings) {
  // count must not exceed the stage's run length, since these arrays hold one run.
  constexpr int32_t kRun = ClipStage::Run::kLength;
  std::array<double, kRun> levelL;
  std::array<double, kRun> levelR;
  std::array<double, kRun> levelMax;
  for (int32_t i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    levelL[k] = std::fabs(run.gainedL[k]);
    levelR[k] = std::fabs(run.gainedR[k]);
    levelMax[k] = std::max(levelL[k], levelR[k]);
  }
  // Does per run what MeterStep does per sample. The clip level follows the louder channel, and
  // each input channel feeds both its level and its hold envelope.
  PeakEnvelope::ProcessRuns<5>({&clipLevelEnvelope_, &meterInLevel_[0], &meterInHold_[0],
                                &meterInLevel_[1], &meterInHold_[1]},
                               {levelMax.data(), levelL.data(), levelL.data(), levelR.data(),
                                levelR.data()},
                               count);
  // Pause and disabled animations stop only the peak history; the meters above keep running.
  if (settings.peakDisplayPause != 0 || settings.disableDisplayAnimations != 0) return;
  for (int32_t i = 0; i < count;) {
    // The samples before the one that completes a point only raise its maxima.
    const int32_t plain = std::min(count - i, peakHistory_.pointLength - 1 - peakHistory_.counter);
    if (plain > 0) {
      double gained = peakHistory_.currentMax[0];
      double mixed = peakHistory_.currentMax[1];
      for (const int32_t end = i + plain; i < end; ++i) {
        const auto k = static_cast<std::size_t>(i);
        gained = std::max(gained, std::max(std::fabs(run.gainedL[k]), std::fabs(run.gainedR[k])));
        mixed = std::max(mixed, std::max(std::fabs(run.mixedL[k]), std::fabs(run.mixedR[k])));
      }
      // Index 0 holds the gained maximum and 1 the mixed one, as the loop above read them.
      peakHistory_.currentMax = {gained, mixed};
      peakHistory_.counter += plain;
      continue;
    }
    // i advances here because this path handles one sample; the plain path advanced i in its own
    // loop.
    const auto k = static_cast<std::size_t>(i++);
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

// Each channel pair is reduced to its larger absolute value before Add; nothing more happens until
// Add reports true.
void ProcessingEngine::PeakHistoryStep(const StageTap& tap, const GlobalSettings& settings) {
  if (settings.peakDisplayPause != 0 || settings.disableDisplayAnimations != 0) return;
  const double gained = std::max(std::fabs(tap.gained[0]), std::fabs(tap.gained[1]));
  const double mixed = std::max(std::fabs(tap.mixed[0]), std::fabs(tap.mixed[1]));
  if (!peakHistory_.Add(gained, mixed)) return;

  // A completed point is sent when the next one completes; a reset request rides on the first
  // record pushed after it was made.
  const bool resetRequested = peakDisplayResetRequested_.exchange(false, std::memory_order_acq_rel);
  // The record carries one point, so a pending point is pushed before the new one is written. The
  // rate is the processing rate, which differs from the spectrum's base rate when oversampling.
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
  const auto p = static_cast<std::size_t>(peakHistoryPending_);
  // Mixed is written first and gained second, the order the record carries them.
  peakHistoryRecord_.value[p] = static_cast<float>(peakHistory_.previousMax[1]);
  peakHistoryRecord_.value[p + 1] = static_cast<float>(peakHistory_.previousMax[0]);
  ++peakHistoryPending_;
}

// The point length depends on processingRate_, so this follows a factor change. The editor reads
// the milliseconds per point and the infinite index from the readouts.
void ProcessingEngine::PreparePeakHistory(int32_t speedIndex) {
  peakSpeedInForce_ = speedIndex;
  peakHistory_.Prepare(speedIndex, kInfiniteSpeedIndex, processingRate_);
  readouts_.peakHistoryMsPerPoint.store(peakHistory_.msPerPoint, std::memory_order_relaxed);
  readouts_.peakHistoryInfiniteIndex.store(peakHistory_.infiniteIndex, std::memory_order_relaxed);
}

// Counts the clip and amount meters of every stage unit and of the final and delta clip units.
std::size_t ProcessingEngine::ScoreMeterMemoryBytes() const {
  std::size_t bytes = 0;
  auto add = [&bytes](const ClipUnit& unit) {
    bytes += unit.ClipMeter().MemoryBytes() + unit.AmountMeter().MemoryBytes();
  };
  for (const ClipStage& stage : stages_) {
    add(stage.LeftUnit());
    add(stage.RightUnit());
  }
  for (const ClipUnit& unit : finalClip_) add(unit);
  for (const ClipUnit& unit : deltaClip_) add(unit);
  return bytes;
}

// Process calls this once per host block, after all pieces. The stores are relaxed, so the editor
// may read values from different blocks side by side.
void ProcessingEngine::PublishReadouts() {
  constexpr auto relaxed = std::memory_order_relaxed;
  for (std::size_t c = 0; c < 2; ++c) {
    readouts_.input[c].level.store(meterInLevel_[c].value, relaxed);
    readouts_.input[c].hold.store(meterInHold_[c].value, relaxed);
    readouts_.input[c].maximum.store(meterInLevel_[c].maxValue, relaxed);
    readouts_.output[c].level.store(meterOutLevel_[c].value, relaxed);
    readouts_.output[c].hold.store(meterOutHold_[c].value, relaxed);
    readouts_.output[c].maximum.store(meterOutLevel_[c].maxValue, relaxed);
  }
  readouts_.clipLevel.store(clipLevelEnvelope_.value, relaxed);
  readouts_.peakMaxIn.store(peakMaxIn_, relaxed);
  readouts_.peakMaxOut.store(peakMaxOut_, relaxed);
  // Momentary mean, momentary maximum and integrated mean, for each unit's clip and amount meters.
  auto publish = [](ScoreReadout& out, const ScoreMeter& meter) {
    out.momentary.store(meter.MomentaryMean(), relaxed);
    out.momentaryMax.store(meter.MomentaryMax(), relaxed);
    out.integrated.store(meter.IntegratedMean(), relaxed);
  };
  for (std::size_t s = 0; s < stages_.size(); ++s) {
    publish(readouts_.clipScore[s][0], stages_[s].LeftUnit().ClipMeter());
    publish(readouts_.clipScore[s][1], stages_[s].RightUnit().ClipMeter());
    publish(readouts_.saturationScore[s][0], stages_[s].LeftUnit().AmountMeter());
    publish(readouts_.saturationScore[s][1], stages_[s].RightUnit().AmountMeter());
  }
}

// Meters the base-rate output and the latency-aligned dry input of one run: sample peaks, output
// level envelopes, loudness and the spectrum feed.
void ProcessingEngine::MeterOutputRun(const double* dryL, const double* dryR, const double* wetL,
                                      const double* wetR, int32_t count, bool feedSpectrum) {
  // count must not exceed kOutputRun; the dry input is the delayed copy, so the input peak lines
  // up with the output.
  std::array<double, kOutputRun> levelL;
  std::array<double, kOutputRun> levelR;
  double peakIn = peakMaxIn_;
  double peakOut = peakMaxOut_;
  for (int32_t j = 0; j < count; ++j) {
    const double aL = std::fabs(wetL[j]);
    const double aR = std::fabs(wetR[j]);
    levelL[static_cast<std::size_t>(j)] = aL;
    levelR[static_cast<std::size_t>(j)] = aR;
    peakIn = std::max({peakIn, std::fabs(dryL[j]), std::fabs(dryR[j])});
    peakOut = std::max({peakOut, aL, aR});
  }
  peakMaxIn_ = peakIn;
  peakMaxOut_ = peakOut;
  PeakEnvelope::ProcessRuns<4>({&meterOutLevel_[0], &meterOutHold_[0], &meterOutLevel_[1], &meterOutHold_[1]},
                               {levelL.data(), levelL.data(), levelR.data(), levelR.data()}, count);
  // Loudness is measured on the dry input and the wet output before the bypass crossfade, which
  // runs after this call.
  ProcessLoudnessBlocks(loudnessIn_, dryL, dryR, loudnessOut_, wetL, wetR, transportRunning_, count);
  if (feedSpectrum) PushSpectrumRun(dryL, dryR, wetL, wetR, count);
}
