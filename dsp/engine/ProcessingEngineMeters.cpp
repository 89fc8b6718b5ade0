// The engine's measurements: transport following and resets, the stage meters and peak history
// fed by the chains, the output meters, loudness and spectrum feed fed by the output stage, and
// the readouts published for the editor.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "MagnitudePeaks.h"
#include "OutputMeterPass.h"
#include "PeakEnvelopeShortcuts.h"
#include "ProcessingEngine.h"
#include "ProcessingEngineRuns.h"

namespace ferrolith {

void ProcessingEngine::FollowTransport(const GlobalSettings& settings, const BlockContext& context) {
  bool running = true;
  if (settings.dawSyncMode > 0 && context.hasTransportTempo) {
    running = context.transportRunning;
    if (running && !mTransportRunning) {
      RequestMeasurementReset();
      RequestPeakDisplayReset();
    }
  }
  mTransportRunning = running;
  for (ClipStage& stage : mStages) {
    for (ClipUnit* unit : {&stage.LeftUnit(), &stage.RightUnit()}) {
      unit->ClipMeter().integrating = running;
      unit->AmountMeter().integrating = running;
    }
  }
}

void ProcessingEngine::ResetMeasurements() {
  for (ClipStage& stage : mStages) {
    for (ClipUnit* unit : {&stage.LeftUnit(), &stage.RightUnit()}) {
      unit->ClipMeter().Clear();
      unit->AmountMeter().Clear();
    }
  }
  ClearLoudnessMeter(mLoudnessIn);
  ClearLoudnessMeter(mLoudnessOut);
  for (auto* envelopes : {&mMeterInLevel, &mMeterInHold, &mMeterOutLevel, &mMeterOutHold}) {
    for (PeakEnvelope& e : *envelopes) e.Clear();
  }
  mPeakMaxIn = 0.0;
  mPeakMaxOut = 0.0;
}

// PushSpectrumSample for each sample of a run: a full frame still goes out only when the next
// sample arrives.
void ProcessingEngine::PushSpectrumRun(const double* dryL, const double* dryR, const double* wetL, const double* wetR,
                                       int32_t count) {
  for (int32_t j = 0; j < count;) {
    if (mSpectrumFill >= SpectrumFrame::kLength)
      PushSpectrumSample(0.5 * (dryL[j] + dryR[j]), 0.5 * (wetL[j] + wetR[j]));
    else {
      const int32_t room = std::min(count - j, SpectrumFrame::kLength - mSpectrumFill);
      const auto fill = static_cast<std::size_t>(mSpectrumFill);
      HalfSumsAsFloats(BestVectorPath(), dryL + j, dryR + j, mSpectrumFrame.signalA.data() + fill, room);
      HalfSumsAsFloats(BestVectorPath(), wetL + j, wetR + j, mSpectrumFrame.signalB.data() + fill, room);
      mSpectrumFill += room;
      j += room;
      continue;
    }
    ++j;
  }
}

void ProcessingEngine::PushSpectrumSample(double dry, double wet) {
  if (mSpectrumFill >= SpectrumFrame::kLength) {
    mSpectrumFrame.controlTag = SpectrumFrame::kControlTag;
    mSpectrumFrame.channelCount = 2;
    mSpectrumFrame.channelOffset = 0;
    mSpectrumFrame.countA = SpectrumFrame::kLength;
    mSpectrumFrame.countB = SpectrumFrame::kLength;
    mSpectrumFrame.sampleRate = static_cast<float>(mSetup.sampleRate);
    mSpectrumFrame.reset = 0;
    if (mSink) mSink->PushSpectrumFrame(mSpectrumFrame);
    mSpectrumFill = 0;
  }
  const auto i = static_cast<std::size_t>(mSpectrumFill);
  mSpectrumFrame.signalA[i] = static_cast<float>(dry);
  mSpectrumFrame.signalB[i] = static_cast<float>(wet);
  ++mSpectrumFill;
}

// MeterStep and PeakHistoryStep for each sample of a run.
void ProcessingEngine::MeterRun(const ClipStage::Run& run, int32_t count, const GlobalSettings& settings,
                                int32_t waitAt) {
  constexpr int32_t kRun = ClipStage::Run::kLength;
  std::array<double, kRun> levelL;
  std::array<double, kRun> levelR;
  std::array<double, kRun> levelMax;
  // Runs come in order from the piece's start; one that does not continue the waiting values
  // is stepped here, as is one whose level chains the stage stepped.
  const bool wait = !run.levelsFollowed && waitAt >= 0 && waitAt == mStageLevels.frames &&
                    static_cast<std::size_t>(waitAt + count) <= mStageLevels.left.size();
  const auto at = static_cast<std::size_t>(std::max(0, waitAt));
  double* toL = wait ? mStageLevels.left.data() + at : levelL.data();
  double* toR = wait ? mStageLevels.right.data() + at : levelR.data();
  double* toMax = wait ? mStageLevels.larger.data() + at : levelMax.data();
  auto measure = [&] { Magnitudes(BestVectorPath(), run.gainedL.data(), run.gainedR.data(), toL, toR, toMax, count); };
  if (run.levelsFollowed) {
    // The stage stepped its level chains: the other envelopes here. The chains summarized the
    // same magnitudes, so held peaks whose hold outlasts the run take their largest from there,
    // and those the run does not pass read no magnitude: these are worked out only where read.
    const std::array<PeakEnvelope*, 5> all{&mClipLevelEnvelope, &mMeterInLevel[0], &mMeterInHold[0], &mMeterInLevel[1],
                                           &mMeterInHold[1]};
    const std::array<const double*, 5> allValues{toMax, toL, toL, toR, toR};
    const PairMagnitudes& m = run.levelMagnitudes;
    const std::array<double, 5> allLargest{std::max(m.largestLeft, m.largestRight), m.largestLeft, m.largestLeft,
                                           m.largestRight, m.largestRight};
    std::array<PeakEnvelope*, 5> others{};
    std::array<const double*, 5> otherValues{};
    int32_t numOthers = 0;
    bool measured = false;
    for (std::size_t e = 0; e < all.size(); ++e) {
      const auto& chained = mStageLevelChains.envelopes;
      if (std::find(chained.begin(), chained.end(), all[e]) != chained.end()) continue;
      const bool held = m.finite && HoldOutlastsRun(*all[e], count);
      if (!(held && allLargest[e] <= all[e]->value) && !measured) {
        measure();
        measured = true;
      }
      if (held && HoldThroughRun(*all[e], allValues[e], count, allLargest[e])) continue;
      others[static_cast<std::size_t>(numOthers)] = all[e];
      otherValues[static_cast<std::size_t>(numOthers++)] = allValues[e];
    }
    ProcessPeakEnvelopeLanes(others.data(), otherValues.data(), numOthers, count);
  } else {
    measure();
    if (wait) mStageLevels.frames += count;
    else
      PeakEnvelope::ProcessRuns<5>({&mClipLevelEnvelope, &mMeterInLevel[0], &mMeterInHold[0], &mMeterInLevel[1],
                                    &mMeterInHold[1]},
                                   {toMax, toL, toL, toR, toR}, count);
  }
  if (settings.peakDisplayPause != 0 || !FeedsDisplays(settings)) return;
  for (int32_t i = 0; i < count;) {
    // The samples before the one that completes a point only raise its maxima.
    const int32_t plain = std::min(count - i, mPeakHistory.pointLength - 1 - mPeakHistory.counter);
    if (plain > 0) {
      mPeakHistory.currentMax = {RaiseToLargerMagnitudes(mPeakHistory.currentMax[0], run.gainedL.data() + i,
                                                         run.gainedR.data() + i, plain),
                                 RaiseToLargerMagnitudes(mPeakHistory.currentMax[1], run.MixedLeft() + i,
                                                         run.MixedRight() + i, plain)};
      mPeakHistory.counter += plain;
      i += plain;
      continue;
    }
    const auto k = static_cast<std::size_t>(i++);
    StageTap tap;
    tap.gained = {run.gainedL[k], run.gainedR[k]};
    tap.mixed = {run.MixedLeft()[k], run.MixedRight()[k]};
    PeakHistoryStep(tap, settings);
  }
}

PairLevelChains* ProcessingEngine::StageLevelChains(int stage, const GlobalSettings& settings) {
  const int metered = mActiveChain == Chain::kSingleBand ? 0 : 1 + std::clamp(settings.activeBand, 0, kNumStages - 2);
  if (stage != metered || mFactor <= 1) return nullptr;
  // Envelopes that follow without hold stay so through their steps, so the choice holds for the
  // block; the others (their first steps) are stepped with the held peaks.
  auto chained = [](PeakEnvelope& e) { return FollowsWithoutHold(e) ? &e : nullptr; };
  mStageLevelChains.envelopes = {chained(mClipLevelEnvelope), chained(mMeterInLevel[0]), chained(mMeterInLevel[1])};
  return mStageLevelChains.Any() ? &mStageLevelChains : nullptr;
}

void ProcessingEngine::StepWaitingStageLevels() {
  if (mStageLevels.frames <= 0) return;
  PeakEnvelope::ProcessRuns<5>({&mClipLevelEnvelope, &mMeterInLevel[0], &mMeterInHold[0], &mMeterInLevel[1],
                                &mMeterInHold[1]},
                               {mStageLevels.larger.data(), mStageLevels.left.data(), mStageLevels.left.data(),
                                mStageLevels.right.data(), mStageLevels.right.data()},
                               mStageLevels.frames);
  mStageLevels.frames = 0;
}

void ProcessingEngine::MeterStep(const StageTap& tap) {
  mClipLevelEnvelope.Process(tap.maxGained);
  const double l = std::fabs(tap.gained[0]);
  const double r = std::fabs(tap.gained[1]);
  mMeterInLevel[0].Process(l);
  mMeterInHold[0].Process(l);
  mMeterInLevel[1].Process(r);
  mMeterInHold[1].Process(r);
}

void ProcessingEngine::PeakHistoryStep(const StageTap& tap, const GlobalSettings& settings) {
  if (settings.peakDisplayPause != 0 || !FeedsDisplays(settings)) return;
  const double gained = std::max(std::fabs(tap.gained[0]), std::fabs(tap.gained[1]));
  const double mixed = std::max(std::fabs(tap.mixed[0]), std::fabs(tap.mixed[1]));
  if (!mPeakHistory.Add(gained, mixed)) return;

  // A completed point is sent when the next one completes; a reset request rides on the first
  // record pushed after it was made.
  const bool resetRequested = mPeakDisplayResetRequested.exchange(false, std::memory_order_acq_rel);
  if (mPeakHistoryPending > 0) {
    PeakHistoryRecord& r = mPeakHistoryRecord;
    r.controlTag = PeakHistoryRecord::kControlTag;
    r.channelCount = 5;
    r.channelOffset = 0;
    r.countA = 1;
    r.countB = 1;
    r.sampleRate = static_cast<float>(mProcessingRate);
    r.reset = resetRequested ? 1 : 0;
    if (mSink) mSink->PushPeakHistoryRecord(r);
    mPeakHistoryPending = 0;
  }
  const auto p = static_cast<std::size_t>(mPeakHistoryPending);
  mPeakHistoryRecord.value[p] = static_cast<float>(mPeakHistory.previousMax[1]);
  mPeakHistoryRecord.value[p + 1] = static_cast<float>(mPeakHistory.previousMax[0]);
  ++mPeakHistoryPending;
}

void ProcessingEngine::PreparePeakHistory(int32_t speedIndex) {
  mPeakSpeedInForce = speedIndex;
  mPeakHistory.Prepare(speedIndex, kInfiniteSpeedIndex, mProcessingRate);
  mReadouts.peakHistoryMsPerPoint.store(mPeakHistory.msPerPoint, std::memory_order_relaxed);
  mReadouts.peakHistoryInfiniteIndex.store(mPeakHistory.infiniteIndex, std::memory_order_relaxed);
}

namespace {

// A room of each of the clip stages' score meters, in the order MeterRooms keeps them.
template <typename RoomOf>
MeterRooms EachMeterRoom(const std::array<ClipStage, GlobalSettings::kNumClipStages>& stages, const RoomOf& roomOf) {
  MeterRooms rooms;
  auto room = rooms.begin();
  for (const ClipStage& stage : stages) {
    for (const ClipUnit* unit : {&stage.LeftUnit(), &stage.RightUnit()}) {
      *room++ = roomOf(unit->ClipMeter());
      *room++ = roomOf(unit->AmountMeter());
    }
  }
  return rooms;
}

} // namespace

MeterRooms ProcessingEngine::MeterRoomFor(double processingRate) const {
  return EachMeterRoom(mStages, [processingRate](const ScoreMeter& meter) { return meter.RoomFor(processingRate); });
}

MeterRooms ProcessingEngine::HistoryRoomAhead() const {
  return EachMeterRoom(mStages, [](const ScoreMeter& meter) { return meter.HistoryRoomAhead(); });
}

void ProcessingEngine::FollowHistoryRoom() {
  const MeterRooms rooms = HistoryRoomAhead();
  if (rooms == mHistoryRoomAsked) return;
  // Each request names every meter's room, so one that replaces another not yet served loses
  // nothing.
  mHistoryRoomAsked = rooms;
  mHistoryRoomWorker.Request(rooms);
}

std::size_t ProcessingEngine::ScoreMeterMemoryBytes() const {
  std::size_t bytes = 0;
  auto add = [&bytes](const ClipUnit& unit) {
    bytes += unit.ClipMeter().MemoryBytes() + unit.AmountMeter().MemoryBytes();
  };
  for (const ClipStage& stage : mStages) {
    add(stage.LeftUnit());
    add(stage.RightUnit());
  }
  for (const ClipUnit& unit : mFinalClip) add(unit);
  for (const ClipUnit& unit : mDeltaClip) add(unit);
  return bytes;
}

void ProcessingEngine::PublishReadouts() {
  constexpr auto relaxed = std::memory_order_relaxed;
  for (std::size_t c = 0; c < 2; ++c) {
    mReadouts.input[c].level.store(mMeterInLevel[c].value, relaxed);
    mReadouts.input[c].hold.store(mMeterInHold[c].value, relaxed);
    mReadouts.input[c].maximum.store(mMeterInLevel[c].maxValue, relaxed);
    mReadouts.output[c].level.store(mMeterOutLevel[c].value, relaxed);
    mReadouts.output[c].hold.store(mMeterOutHold[c].value, relaxed);
    mReadouts.output[c].maximum.store(mMeterOutLevel[c].maxValue, relaxed);
  }
  mReadouts.clipLevel.store(mClipLevelEnvelope.value, relaxed);
  mReadouts.peakMaxIn.store(mPeakMaxIn, relaxed);
  mReadouts.peakMaxOut.store(mPeakMaxOut, relaxed);
  auto publish = [](ScoreReadout& out, const ScoreMeter& meter) {
    out.momentary.store(meter.MomentaryMean(), relaxed);
    out.momentaryMax.store(meter.MomentaryMax(), relaxed);
    out.integrated.store(meter.IntegratedMean(), relaxed);
  };
  for (std::size_t s = 0; s < mStages.size(); ++s) {
    publish(mReadouts.clipScore[s][0], mStages[s].LeftUnit().ClipMeter());
    publish(mReadouts.clipScore[s][1], mStages[s].RightUnit().ClipMeter());
    publish(mReadouts.saturationScore[s][0], mStages[s].LeftUnit().AmountMeter());
    publish(mReadouts.saturationScore[s][1], mStages[s].RightUnit().AmountMeter());
  }
}

// Meters the base-rate output and the latency-aligned dry input of one run: sample peaks, output
// level envelopes, loudness and the spectrum feed.
void ProcessingEngine::MeterOutputRun(const double* dryL, const double* dryR, const double* wetL, const double* wetR,
                                      int32_t count, bool feedSpectrum, int32_t at) {
  OutputMeters meters;
  meters.levels = {&mMeterOutLevel[0], &mMeterOutHold[0], &mMeterOutLevel[1], &mMeterOutHold[1]};
  meters.loudnessIn = &mLoudnessIn;
  meters.loudnessOut = &mLoudnessOut;
  meters.peakIn = &mPeakMaxIn;
  meters.peakOut = &mPeakMaxOut;
  // The stage's level values waiting for this run (FinishOutput checked that all are there).
  if (at + count <= mStageLevels.frames) {
    const auto k = static_cast<std::size_t>(at);
    const double* larger = mStageLevels.larger.data() + k;
    const double* left = mStageLevels.left.data() + k;
    const double* right = mStageLevels.right.data() + k;
    meters.followers = {&mClipLevelEnvelope, &mMeterInLevel[0], &mMeterInHold[0], &mMeterInLevel[1], &mMeterInHold[1]};
    meters.followerValues = {larger, left, left, right, right};
    meters.numFollowers = 5;
  }
  MeterOutputPass(meters, dryL, dryR, wetL, wetR, count, mTransportRunning);
  if (feedSpectrum) PushSpectrumRun(dryL, dryR, wetL, wetR, count);
}

} // namespace ferrolith
