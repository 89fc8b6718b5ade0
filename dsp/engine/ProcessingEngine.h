#pragma once
// The plug-in's sound: parameter ramps, the single-band or three-band clip chain (directly or
// inside the oversampler), DC filter, final clip, the latency-aligned dry path, delta, monitor and bypass mixing, and the
// level, score and peak-history measurements with the records sent to the displays.
//
// Threads:
// - Prepare and the Set... attachments run on the main thread while no block is processed (the
//   caller holds its processing mutex); they allocate. So does UpdateLatencyAndCrossover, which
//   applies settings at once, linear-phase kernels included. Both build the linear-phase split
//   on every usable core (long at high factors; the host waits for it at an activation), and
//   stop it only at process exit. Restart builds nothing, so it serves a prompt stop.
// - Process runs on the audio thread; it never allocates, locks, waits, or does I/O. Each block
//   first follows the settings and the oversampling index it is given: when the final clips,
//   crossovers, latency, factor or peak display speed they ask for differ from what is in force,
//   the block re-derives them (cheap) or has them built. The linear-phase split exists only
//   while its chain is in use: the engine's factor worker builds it, kernels included,
//   while the old chain plays on, and frees it once no chain uses it. The split is switched to
//   only once it is in; a new latency (the split on or off) then waits until the whole output,
//   bypassed dry path included, has faded out, and LatencySamples() changes there, within the
//   block. A new factor is prepared by the same worker (the split again, if its chain is in
//   use) while the old factor keeps playing; then the output fades out and the factor switches
//   within the block. Either waits for the worker only once the old sound has played for
//   kFactorWaitSeconds of audio, asleep, and in real time for kFactorWaitLimitSeconds at most
//   in all; a main thread that needs the processing lock ends the wait (SuspendWorkerWaits).
//   New linear-phase kernels are designed by the engine's kernel worker while the old
//   ones keep playing, and swapped in at the first block after the worker finished. The score
//   meters' history room ahead of their writing is made resident by the engine's history worker,
//   asked by the block whose meters moved into another page (ScoreHistoryRoom.h). Offline
//   (BlockContext::renderingOffline) the block that meets a change prepares it itself or waits
//   for the worker, so renders repeat exactly.
// - RequestMeasurementReset / RequestPeakDisplayReset may be called from any thread.
// - Readouts(), LatencySamples(), LatencyFor() and CurveView() are for the main thread at any
//   time; so is CollectOversamplingChange, which re-times the curve view after a switch.
//
// What a parameter change needs from the engine (besides the settings mirrors and the
// oversampling index, which Process reads every block):
// - sample rate, block size or channel counts: Prepare;
// - "Enable MB": both reset requests; "Peak display speed", "Active band" or a stage's
//   processing mode: a peak display reset request. A factor switch resets both itself.
// LatencyFor tells at once the latency a block with given settings will have at the factor in
// use; LatencySamples() is the latency of what plays.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ChainRunRoom.h"
#include "ChannelBufferSet.h"
#include "ClipCurveView.h"
#include "ClipStage.h"
#include "ClipUnit.h"
#include "CrossoverBank.h"
#include "DCFilter.h"
#include "DelayRing.h"
#include "DisplayRecords.h"
#include "DriftGenerator.h"
#include "EngineOversampling.h"
#include "EngineReadouts.h"
#include "GlobalSettings.h"
#include "LinearPhaseCrossover.h"
#include "LinearPhaseKernelWorker.h"
#include "LoudnessMeter.h"
#include "PairLevelChains.h"
#include "ParamSmoother.h"
#include "PeakEnvelope.h"
#include "PeakHistoryAccumulator.h"
#include "PreparedFactor.h"
#include "ProcessingSeams.h"
#include "ScoreHistoryRoom.h"
#include "StageTap.h"
#include "StereoChannelMap.h"
#include "ZeroedBuffer.h"

namespace ferrolith {

struct EngineSetup {
  double sampleRate = 44100.0;
  int32_t maxBlockSize = 512;
  int32_t numInputChannels = 2;
  int32_t numOutputChannels = 2;
  int32_t osIndex = 0; // 0 off, 1-8 = 2x to 256x
};

// Per-block inputs that are not in the settings mirrors.
struct BlockContext {
  bool hasTransportTempo = false; // the host reported a tempo for this block
  bool transportRunning = false;
  // The host renders offline: nothing is left to another thread, so a render repeats exactly.
  bool renderingOffline = false;
  // The oversampling index to play (0 off, 1-8 = 2x to 256x); -1 keeps the factor in use.
  int32_t osIndex = -1;
  // Whether anyone takes the spectrum and peak-history records: while the editor is closed they
  // are not made, neither costing time nor waiting in the queues to show stale at its opening.
  bool displaysShown = true;
};

class ProcessingEngine {
public:
  static constexpr int kNumStages = GlobalSettings::kNumClipStages;
  static constexpr int32_t kMaxOversamplingFactor = 256;
  // The most audio (seconds at the base rate) the old factor, or the chain before the
  // linear-phase split, plays on for while the factor worker prepares the new one in real time;
  // then the block waits for the worker. Offline the first block waits.
  static constexpr double kFactorWaitSeconds = 0.5;
  // In real time, the longest the blocks of one change wait for the factor worker, all waits
  // together, whatever changes follow while it is under way (wall-clock seconds). Past it the
  // old sound plays on until the worker is done.
  static constexpr double kFactorWaitLimitSeconds = 0.5;
  // The most audio (seconds at the base rate) a crossover change waits unheard while newer ones
  // keep stopping the kernel designs under way; past it the design under way finishes and plays,
  // so automation moving the crossover every block is heard following it.
  static constexpr double kKernelLagSeconds = 0.25;
  static constexpr int32_t kInfiniteSpeedIndex = 6;
  // Channels passed on when a long block is cut into pieces.
  static constexpr int32_t kMaxPieceChannels = 32;

  ProcessingEngine();

  // Where records go; attach before Prepare. Not owned.
  void SetRecordSink(IRecordSink* sink) { mSink = sink; }
  // Replaces the engine's own oversampling (tests); nullptr restores it. Not owned.
  void SetOversampler(IOversampler* oversampler) { mOversampler = oversampler ? oversampler : &mOwnOversampling; }
  // Makes the saturation drift repeatable (tests); otherwise seeded from the processor time.
  void SeedDriftGenerator(uint32_t seed) { mDrift.Seed(seed); }
  // Keeps the chains sample by sample even in blocks they could work through in runs (tests
  // compare the two ways).
  void SetRunsAllowed(bool allowed) { mRunsAllowed = allowed; }

  // Brings every processing member to a known state for the setup; ends with
  // UpdateLatencyAndCrossover. Allocates.
  void Prepare(const EngineSetup& setup, const GlobalSettings& settings);
  // Re-derives the final clips, delta clips, crossovers, linear-phase kernels, dry-delay length
  // and latency from the settings now, as the next block would (without waiting for the kernel
  // worker). Only while no block is processed.
  void UpdateLatencyAndCrossover(const GlobalSettings& settings);
  // Returns the streams to silence, as Prepare leaves them, for the setup already prepared: the
  // resamplers, filters, delay lines, crossovers, clip units and ramps start afresh from the
  // settings, so that what plays next does not carry the end of what played before. A change of
  // chain or factor under way is completed or dropped; a linear-phase split not yet built is
  // left to the factor worker (the chain in force plays on until it is in). Allocates and builds
  // nothing (the saturation drift goes on). Only while no block is processed; nothing before
  // the first Prepare.
  void Restart(const GlobalSettings& settings);

  // Main thread: after the audio thread has switched factors, re-times the curve view. True when
  // a switch completed since the last call.
  bool CollectOversamplingChange();
  // Any thread, around taking a lock the audio thread holds while it processes: a block waiting
  // for the factor worker stops waiting at once, and none starts to, until ResumeWorkerWaits.
  void SuspendWorkerWaits();
  void ResumeWorkerWaits();
  // Main thread: a preparation failed (memory refused) since the last call; the sound before it
  // plays on.
  bool TakePreparationFailure() { return mPreparationFailed.exchange(false, std::memory_order_acq_rel); }
  // The factor an oversampling index gives (1 for an index the oversampler does not offer).
  int32_t SupportedFactor(int32_t osIndex) const;

  void RequestMeasurementReset() { mMeasurementResetRequested.store(true, std::memory_order_release); }
  void RequestPeakDisplayReset() { mPeakDisplayResetRequested.store(true, std::memory_order_release); }

  // One host block. in has numInputs channel pointers, out numOutputs; frames may exceed the
  // prepared block size (processed in pieces). Channels beyond the prepared counts are ignored;
  // before the first Prepare nothing is touched.
  void Process(const double* const* in, double* const* out, int32_t numInputs, int32_t numOutputs, int32_t frames,
               const GlobalSettings& settings, const BlockContext& context);

  // Latency in base-rate samples to report to the host, as derived by the last Prepare, block or
  // UpdateLatencyAndCrossover. Any thread.
  int32_t LatencySamples() const { return mLatencySamples.load(std::memory_order_acquire); }
  // The latency a block with these settings has at the factor in use. Any thread.
  int32_t LatencyFor(const GlobalSettings& settings) const;
  int32_t OversamplingFactor() const { return mFactor; }

  const EngineReadouts& Readouts() const { return mReadouts; }
  // Loudness of the latency-aligned input and of the output; their results are atomics.
  const LoudnessMeter& InputLoudness() const { return mLoudnessIn; }
  const LoudnessMeter& OutputLoudness() const { return mLoudnessOut; }
  ClipCurveView& CurveView() { return mCurveView; }

  // Inspection for tests and the bench.
  const ClipUnit& FinalClip(int c) const { return mFinalClip[static_cast<std::size_t>(c)]; }
  const ClipUnit& DeltaClip(int c) const { return mDeltaClip[static_cast<std::size_t>(c)]; }
  const DelayRing& DryDelay(int c) const { return mDryDelay[static_cast<std::size_t>(c)]; }
  const PeakHistoryAccumulator& PeakHistory() const { return mPeakHistory; }
  const LinearPhaseCrossover& LinearPhase() const { return mLinearPhase; }
  const LinearPhaseKernelWorker& KernelWorker() const { return mKernelWorker; }
  const FactorWorker& FactorPreparer() const { return mFactorWorker; }
  const HistoryRoomWorker& HistoryRoomPreparer() const { return mHistoryRoomWorker; }
  // Where the stages' meters' next hops write in their histories (ScoreMeter::HistoryRoomAhead).
  MeterRooms HistoryRoomAhead() const;
  // Runs on the kernel worker thread at the start of each design; set before the first block
  // that may ask for kernels (tests hold the worker there).
  void SetKernelDesignHook(std::function<void()> hook) { mKernelWorker.SetDesignHook(std::move(hook)); }
  // The same for the factor worker at the start of each factor's preparation.
  void SetFactorDesignHook(std::function<void()> hook) { mFactorWorker.SetDesignHook(std::move(hook)); }
  // Bytes held by all score meters of the instance.
  std::size_t ScoreMeterMemoryBytes() const;
  // Bytes held by the whole engine as prepared: oversampler, linear-phase crossover (while its
  // chain is in use), buffers and meters. The engine's own oversampling counts only while it is
  // in use.
  std::size_t MemoryBytes() const;

  // Which chain a block runs.
  enum class Chain : int32_t { kSingleBand, kMultiBandIIR, kMultiBandLinearPhase };
  static Chain ChainOf(const GlobalSettings& settings);
  // The chain that ran the last block; a change of chain fades the old one out first.
  Chain ActiveChain() const { return mActiveChain; }

private:
  // Changes that wait until the output (or the chain's) has faded out.
  struct WaitingChanges {
    bool factor = false;  // a prepared factor
    bool latency = false; // the linear-phase split on or off
    bool chain = false;
  };
  // Samples the output stage meters at a time: as many as the meter pass gathers at once.
  // Oversampled samples per channel that up-sampling, the chain and down-sampling work through
  // together: 32 KiB, so that what one writes the next reads from the first- or second-level cache.
  static constexpr int32_t kOversampledSubBlock = 4096;

  // Processes up to frames samples; returns how many (fewer when a waiting change may start).
  int32_t ProcessPiece(const double* const* in, double* const* out, int32_t n, int32_t m, int32_t frames,
                       const GlobalSettings& settings, const BlockContext& context);
  void FollowTransport(const GlobalSettings& settings, const BlockContext& context);
  void ResetMeasurements();
  void RunChains(double* const* out, int32_t n, int32_t m, int32_t frames, const GlobalSettings& settings,
                 const BlockContext& context);
  void ProcessChain(const double* const* in, double* const* out, int32_t frames, int32_t n, int32_t m,
                    const GlobalSettings& settings, const BlockContext& context);
  void ProcessSingleBand(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                         const BlockContext& context);
  void ProcessMultiBand(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                        const BlockContext& context);
  // Whether the chains may work through runs as far as the engine's own ramps go: the delta is
  // not heard and not moving.
  bool RunsPossible() const { return mRunsAllowed && !mDeltaRamp.Changed() && 100.0 * mDeltaRamp.Target() >= 100.0; }
  void SwitchChain(Chain chain, const GlobalSettings& settings);
  // Main thread, no block running: the linear-phase split for the settings at the factor in use.
  void BuildSplitNow(const GlobalSettings& settings);
  Chain ChainToStart(const GlobalSettings& settings) const;
  // The latency a block has at the factor in use while the chain plays.
  int32_t LatencyOfChain(Chain chain) const;
  void RestartDryPath(int32_t latency);
  const double* const* FadedChainInput(int32_t n, int32_t frames);
  void FadeOutChain(double* const* out, int32_t m, int32_t frames, bool fadeOut);
  void SetupCrossoverBanks(const GlobalSettings& settings);
  void ProcessSingleBandRuns(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                             const ClipStage::Context& stageContext);
  void ProcessMultiBandRuns(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                            const std::array<ClipStage::Context, kNumStages - 1>& stageContext);
  // Meters a run of the stage; at the base rate (waitAt, the run's start in the piece, from 0)
  // its level envelopes wait for the output stage's pass (StageLevelsWaiting).
  void MeterRun(const ClipStage::Run& run, int32_t count, const GlobalSettings& settings, int32_t waitAt = -1);
  // Steps the stage's level envelopes through the values waiting for them, if any.
  void StepWaitingStageLevels();
  // For the block: the level chains the given stage steps beside its meters in its runs, if it
  // is the one the stage meters read and the rate is oversampled (at the base rate the levels wait
  // for the output pass), else null.
  PairLevelChains* StageLevelChains(int stage, const GlobalSettings& settings);
  void MeterStep(const StageTap& tap);
  void PeakHistoryStep(const StageTap& tap, const GlobalSettings& settings);
  // Whether the spectrum and the peak history are fed: display animations on, displays shown.
  bool FeedsDisplays(const GlobalSettings& settings) const {
    return settings.disableDisplayAnimations == 0 && mDisplaysShown;
  }
  void FinishOutput(double* const* out, int32_t n, int32_t m, int32_t frames, const GlobalSettings& settings);
  void PushSpectrumSample(double dry, double wet);
  void PushSpectrumRun(const double* dryL, const double* dryR, const double* wetL, const double* wetR, int32_t count);
  void PublishReadouts();
  void PreparePeakHistory(int32_t speedIndex);
  // The cheap part of following the settings: final and delta clips and IIR crossovers.
  // Allocates nothing.
  void ApplySettings(const GlobalSettings& settings);
  // The dry path's delay and the latency in force; a block changes them only while the whole
  // output is silent (RestartDryPath).
  void SetDryDelay(int32_t latency);
  // Block start: applies what changed and brings the linear-phase kernels up to the settings.
  void FollowSettings(const GlobalSettings& settings, const BlockContext& context);
  void FollowLinearPhaseKernels(const GlobalSettings& settings, bool offline);
  void TakeLinearPhaseKernels();
  void StartFactor(int32_t factor, const GlobalSettings& settings);
  // Block start: has the factor the block asks for prepared, and takes it once it is ready.
  void FollowFactor(const GlobalSettings& settings, const BlockContext& context);
  FactorRequest FactorRequestFor(int32_t factor, const GlobalSettings& settings) const;
  // Base-rate samples the chain takes at once at the factor: at high factors up-sampling, the
  // chain and down-sampling walk a block in sub-blocks, but the linear-phase split's chain takes
  // whole blocks of up to blockFrames.
  static int32_t FramesPerPass(int32_t factor, bool linearPhase, int32_t blockFrames) {
    return linearPhase ? blockFrames : std::min(blockFrames, std::max<int32_t>(1, kOversampledSubBlock / factor));
  }
  // Main thread: makes resident what the chain writes of the oversampler's buffers and what the
  // stages' meters write at the factor in use, so that the first blocks meet no fresh page.
  void PopulateFactorRoom(bool linearPhase) const;
  // Where the stages' meters write at the processing rate (ProcessingEngineMeters.cpp).
  MeterRooms MeterRoomFor(double processingRate) const;
  // Block end: asks the history worker for the histories' room ahead once it has moved on.
  void FollowHistoryRoom();
  bool SplitChangeWanted(bool splitWanted) const;
  void AdoptSplit(PreparedFactor& product);
  void SwitchFactor(const GlobalSettings& settings);
  // Hands a prepared factor that will not be switched to back to the worker.
  void ReturnPreparedFactor();
  // Audio thread: waits for the factor worker's answer to the newest request, where allowed.
  void AwaitFactor(const FactorRequest& request, bool offline);
  bool TakeServingFactor(const FactorRequest& request);
  // Audio thread: a worker's build failed; reported once per request.
  void NotePreparationFailure(bool& noted);
  // Piece start: the factor and settings followed and the ramps' targets set; true while a
  // prepared factor waits for the output to fade out.
  bool FollowFactorAndSettings(const GlobalSettings& settings, const BlockContext& context);
  // Piece start: starts the latency and chain changes whose fade-out has ended; what still waits.
  WaitingChanges StartWaitingChanges(const GlobalSettings& settings, bool factorWanted);
  // Frames of this piece until a waiting change finds the output faded out (frames when none).
  int32_t FramesUntilSwitch(int32_t frames, const WaitingChanges& waiting) const;
  // Sets where the piece's input is read (mDryInput), copying it where it cannot be read in place.
  void CopyInput(const double* const* in, double* const* out, int32_t n, int32_t m, int32_t frames);
  void FadeWholeOutput(double* const* out, int32_t m, int32_t frames, const WaitingChanges& waiting);
  // at: the run's start in the piece, for the stage's waiting level values.
  void MeterOutputRun(const double* dryL, const double* dryR, const double* wetL, const double* wetR, int32_t count,
                      bool feedSpectrum, int32_t at);
  void FadeInFactorInput(int32_t n, int32_t frames);
  // Where a fade stands after frames steps of step; a fade-out that reached silence stops at
  // exactly zero, so that what waits for the silence starts.
  static double EndOfFade(double fade, double step, int32_t frames) {
    const double end = fade + step * frames;
    return step < 0.0 && end < 1e-9 ? 0.0 : std::clamp(end, 0.0, 1.0);
  }
  void FadeFactorOutput(double* const* out, int32_t m, int32_t frames, bool fadeOut);
  ClipStage::Context StageContext(int stage, const GlobalSettings& settings, const BlockContext& context);

  EngineSetup mSetup;
  bool mIsPrepared = false;
  int32_t mFactor = 1;
  int32_t mResamplingLatency = 0; // round trip of the prepared factor, read once at Prepare
  double mProcessingRate = 44100.0;
  DriftGenerator mDrift;
  IRecordSink* mSink = nullptr;
  bool mRunsAllowed = true;
  EngineOversampling mOwnOversampling;
  IOversampler* mOversampler = &mOwnOversampling;
  LoudnessMeter mLoudnessIn;
  LoudnessMeter mLoudnessOut;

  std::array<ClipStage, kNumStages> mStages{};
  std::array<ClipUnit, 2> mFinalClip{};
  std::array<ClipUnit, 2> mDeltaClip{};
  ParamSmoother mBypassRamp;
  ParamSmoother mDeltaRamp;

  ChannelBufferSet mDryInputCopy;
  // Where the chain and the dry path read each input channel of the piece: the host's buffer
  // where it can be read in place, else its channel of mDryInputCopy.
  std::vector<const double*> mDryInput;
  // At the base rate the stage's level envelopes (clip level, input level and hold) are stepped
  // in the output stage's meter pass, where their chains overlap the output meters' instead of
  // running on their own: the chain leaves their values for the piece here.
  struct StageLevelsWaiting {
    ZeroedBuffer larger, left, right; // max(|left|, |right|), |left|, |right| after the input gain
    int32_t frames = 0;               // values waiting, from the piece's start
  };
  StageLevelsWaiting mStageLevels;
  std::array<DelayRing, 2> mDryDelay{};
  std::array<DCFilter, 2> mDcFilter{};
  bool mDcBlockWasOn = false; // in the previous block

  // The settings ApplySettings derives from, as last applied; a block whose settings differ in
  // them applies them again.
  struct SettingsInForce {
    int32_t enableMultiBand = -1;
    int32_t linearPhaseMode = -1;
    int32_t filterSlope = -1;
    double crossover1_Hz = 0.0;
    double crossover2_Hz = 0.0;
    double mbCeil_dBFS = 0.0;
    double mbOutputVolume_dB = 0.0;
    int32_t dualMode = -1;
    int32_t linkCeilPN = -1;
    double ceilingP_dBFS = 0.0;
    double ceilingN_dBFS = 0.0;
    double outputVolume_dB = 0.0;
    int32_t deltaClipMode = -1;
    static SettingsInForce Of(const GlobalSettings& settings);
    bool operator==(const SettingsInForce&) const = default;
  };
  SettingsInForce mInForce;
  int32_t mPeakSpeedInForce = -1;

  std::array<CrossoverBank, 2> mCrossover{}; // left, right
  std::unique_ptr<ChainRunRoom> mRunRoom = std::make_unique<ChainRunRoom>();
  LinearPhaseCrossover mLinearPhase;
  bool mLinearPhaseClean = false; // the convolver holds only silence
  // Kernels asked of the worker and not yet received (audio thread); a request is not repeated.
  bool mKernelsRequested = false;
  LinearPhaseKernelRequest mKernelRequest;
  // Base-rate frames since the oldest crossover change not yet heard, while kernels are asked
  // for; and since the first request that let the design under way finish (-1: none since the
  // last kernels swapped in), from which a change is unheard once that design plays.
  int64_t mKernelLagFrames = 0;
  int64_t mKernelHandOverFrames = -1;
  // The worker's set whose kernels the split took in last: kept (not handed back) while the split
  // fades from the kernels they replaced, which then go back with it for the worker to free or
  // reuse, so that the audio thread frees nothing and no second set of kernels stays.
  LinearPhaseKernelSet* mAdoptedKernelSet = nullptr;
  ParamSmoother mMbOutputVolume;

  // Chain changes: the running chain's output fades to silence, then the new chain starts from
  // a clean state with its input fading in, so neither end of the change clicks. A change that
  // moves the latency also fades the whole output (below), since the dry path's delay changes.
  Chain mActiveChain = Chain::kSingleBand;
  double mChainOutputFade = 1.0;
  double mChainInputFade = 1.0;
  double mChainFadeStep = 1.0;
  ChannelBufferSet mChainInput;

  // Factor changes: a block that asks for another factor has the factor worker prepare it
  // (mFactorRequest); the worker's product, once taken (mPreparedFactor), makes the output fade
  // out, and where it is silent the audio thread swaps the prepared crossover in, restarts at
  // the new factor and hands the old crossover back for the worker to free. Then the input (dry
  // and chain alike) fades in. A change of latency within the factor uses the same fades. At the
  // factor in use the worker builds the linear-phase split when its chain is wanted, or an empty
  // one to swap for it when no chain uses it (the worker then frees it); the audio thread swaps
  // either in at once (AdoptSplit).
  FactorWorker mFactorWorker;
  PreparedFactor* mPreparedFactor = nullptr; // audio thread, between TakeResult and ReturnSet
  bool mFactorRequested = false;
  FactorRequest mFactorRequest;
  // Base-rate frames played since the factor (or the split) was asked for while the worker
  // still prepares it.
  // Once they reach kFactorWaitSeconds of audio the block waits for the worker, so a change is
  // heard within a bounded number of blocks however fast or slow the host delivers them.
  int64_t mFactorWaitFrames = 0;
  // Wall-clock time the blocks have waited for the worker since the change was asked for
  // (kFactorWaitLimitSeconds bounds it in real time).
  std::chrono::nanoseconds mFactorWaited{0};
  bool mFactorFailureNoted = false;
  bool mKernelFailureNoted = false;
  std::atomic<int32_t> mWorkerWaitsSuspended{0};
  std::atomic<bool> mPreparationFailed{false};
  double mFactorOutputFade = 1.0;
  double mFactorInputFade = 1.0;
  // Switches completed, and the processing rate of the last; read by the main thread.
  std::atomic<uint32_t> mFactorSwitches{0};
  std::atomic<double> mSwitchedRate{0.0};
  uint32_t mFactorSwitchesSeen = 0; // main thread
  // Nothing has played since Prepare or Restart: a change the first block asks for has nothing
  // to fade out and starts at once, so that the stream is the one Prepare gives its settings.
  bool mStreamStarted = false;

  std::array<PeakEnvelope, 2> mMeterInLevel{};
  std::array<PeakEnvelope, 2> mMeterInHold{};
  std::array<PeakEnvelope, 2> mMeterOutLevel{};
  std::array<PeakEnvelope, 2> mMeterOutHold{};
  PeakEnvelope mClipLevelEnvelope;
  // Those of mClipLevelEnvelope and mMeterInLevel that the metered stage steps in its runs.
  PairLevelChains mStageLevelChains;
  double mPeakMaxIn = 0.0;
  double mPeakMaxOut = 0.0;

  PeakHistoryAccumulator mPeakHistory;
  PeakHistoryRecord mPeakHistoryRecord;
  int32_t mPeakHistoryPending = 0;
  SpectrumFrame mSpectrumFrame;
  int32_t mSpectrumFill = 0;
  bool mDisplaysShown = true;

  bool mTransportRunning = false;
  std::atomic<bool> mMeasurementResetRequested{false};
  std::atomic<bool> mPeakDisplayResetRequested{false};
  std::atomic<int32_t> mLatencySamples{0};
  // The parts of the latency that depend on the factor: resampling round trip and linear-phase
  // split. Written where the factor starts. Aligned to its size, so that every compiler reads and
  // writes it in one lock-free step (Clang calls the atomic library for a 4-aligned pair).
  struct alignas(8) FactorLatency {
    int32_t resampling = 0;
    int32_t linearPhase = 0;
  };
  std::atomic<FactorLatency> mFactorLatency{};

  EngineReadouts mReadouts;
  ClipCurveView mCurveView;
  LinearPhaseKernelWorker mKernelWorker;
  // The score meters' histories are written a page at a time, made resident by this worker a
  // page ahead (ScoreHistoryRoom.h); the room last asked for (audio thread), set-up populates the
  // first. Declared after the stages, so that the worker has stopped before their meters go.
  HistoryRoomWorker mHistoryRoomWorker;
  MeterRooms mHistoryRoomAsked{};
};

} // namespace ferrolith
