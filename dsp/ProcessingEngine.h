#pragma once
// The plug-in's sound: parameter ramps, the single-band or three-band clip chain (directly or
// inside the oversampler), DC filter, final clip, the latency-aligned dry path, delta, monitor and bypass mixing, and the
// level, score and peak-history measurements with the records sent to the displays.
//
// Threads:
// - Prepare and the Set... attachments run on the main thread while no block is processed (the
//   caller holds its processing mutex); they allocate. So does UpdateLatencyAndCrossover, which
//   applies settings at once, linear-phase kernels included (long at high factors).
// - RequestOversampling and CollectOversamplingChange run on the main thread while blocks may
//   be processed (the caller must not hold its processing mutex: the request takes long at
//   high factors); the request allocates, but only into storage the audio thread does not use.
// - Process runs on the audio thread; it never allocates, locks, waits, or does I/O. Each block
//   first follows the settings it is given: when the final clips, crossovers, latency or peak
//   display speed they ask for differ from what is in force, the block re-derives them (cheap);
//   a new latency (the linear-phase split on or off) waits until the whole output, bypassed
//   dry path included, has faded out, and LatencySamples() changes there.
//   New linear-phase kernels are designed by the engine's kernel worker thread while the old
//   ones keep playing, and swapped in at the first block after the worker finished; offline
//   (BlockContext::renderingOffline) the block designs them itself, so renders repeat exactly.
// - RequestMeasurementReset / RequestPeakDisplayReset may be called from any thread.
// - Readouts(), LatencySamples(), LatencyFor() and CurveView() are for the main thread at any time.
//
// What a parameter change needs from the engine (besides the settings mirrors, which Process
// reads every block):
// - sample rate, block size or channel counts: Prepare;
// - "OS mode" while the stream may run: RequestOversampling (the switch resets the measurements
//   and the peak display itself), then CollectOversamplingChange from the main thread's idle
//   tick to learn the new latency; a main-thread change of the chain or the crossovers while
//   the request waits: RequestOversampling again;
// - "Enable MB": both reset requests; "Peak display speed", "Active band" or a stage's
//   processing mode: a peak display reset request.
// LatencyFor tells at once the latency a block with given settings will have.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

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
#include "ParamSmoother.h"
#include "PeakEnvelope.h"
#include "PeakHistoryAccumulator.h"
#include "ProcessingSeams.h"
#include "StageTap.h"
#include "StereoChannelMap.h"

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
};

class ProcessingEngine {
public:
  static constexpr int kNumStages = GlobalSettings::kNumClipStages;
  static constexpr int32_t kMaxOversamplingFactor = 256;
  static constexpr int32_t kInfiniteSpeedIndex = 6;
  // Channels passed on when a long block is cut into pieces.
  static constexpr int32_t kMaxPieceChannels = 32;

  ProcessingEngine();

  // Where records go; attach before Prepare. Not owned.
  void SetRecordSink(IRecordSink* sink) { sink_ = sink; }
  // Replaces the engine's own oversampling (tests); nullptr restores it. Not owned.
  void SetOversampler(IOversampler* oversampler) {
    oversampler_ = oversampler ? oversampler : &ownOversampling_;
  }
  // Makes the saturation drift repeatable (tests); otherwise seeded from the processor time.
  void SeedDriftGenerator(uint32_t seed) { drift_.Seed(seed); }
  // Keeps the chains sample by sample even in blocks they could work through in runs (tests
  // compare the two ways).
  void SetRunsAllowed(bool allowed) { runsAllowed_ = allowed; }

  // Brings every processing member to a known state for the setup; ends with
  // UpdateLatencyAndCrossover. Allocates.
  void Prepare(const EngineSetup& setup, const GlobalSettings& settings);
  // Re-derives the final clips, delta clips, crossovers, linear-phase kernels, dry-delay length
  // and latency from the settings now, as the next block would (without waiting for the kernel
  // worker). Only while no block is processed.
  void UpdateLatencyAndCrossover(const GlobalSettings& settings);

  // Changes the oversampling factor (osIndex 0 off, 1-8 = 2x to 256x) of the running stream
  // without a click: the audio thread fades the output out over 5 ms, switches at a block
  // boundary to the new factor with cleared filter, resampler, stage and dry-delay state, and
  // fades back in from silence; LatencySamples() changes at the switch. The new factor's
  // linear-phase crossover is prepared here first, into spare storage, while the old factor
  // keeps playing. A request replaces one not yet carried out (asking again for the same factor
  // brings its linear-phase kernels up to the settings); asking for the factor in use withdraws
  // it. Does nothing before the first Prepare; Prepare drops a pending request.
  void RequestOversampling(int32_t osIndex, const GlobalSettings& settings);
  // After the audio thread has switched: frees what the old factor held and re-times the curve
  // view. True when a switch completed since the last call.
  bool CollectOversamplingChange();
  // A requested factor that the audio thread has not switched to yet. Any thread.
  bool OversamplingChangePending() const;

  void RequestMeasurementReset() { measurementResetRequested_.store(true, std::memory_order_release); }
  void RequestPeakDisplayReset() { peakDisplayResetRequested_.store(true, std::memory_order_release); }

  // One host block. in has numInputs channel pointers, out numOutputs; frames may exceed the
  // prepared block size (processed in pieces). Channels beyond the prepared counts are ignored;
  // before the first Prepare nothing is touched.
  void Process(const double* const* in, double* const* out, int32_t numInputs, int32_t numOutputs,
               int32_t frames, const GlobalSettings& settings, const BlockContext& context);

  // Latency in base-rate samples to report to the host, as derived by the last Prepare, block or
  // UpdateLatencyAndCrossover. Any thread.
  int32_t LatencySamples() const { return latencySamples_.load(std::memory_order_acquire); }
  // The latency a block with these settings has at the factor in use. Any thread.
  int32_t LatencyFor(const GlobalSettings& settings) const;
  int32_t OversamplingFactor() const { return factor_; }

  const EngineReadouts& Readouts() const { return readouts_; }
  // Loudness of the latency-aligned input and of the output; their results are atomics.
  const LoudnessMeter& InputLoudness() const { return loudnessIn_; }
  const LoudnessMeter& OutputLoudness() const { return loudnessOut_; }
  ClipCurveView& CurveView() { return curveView_; }

  // Inspection for tests and the bench.
  const ClipUnit& FinalClip(int c) const { return finalClip_[static_cast<std::size_t>(c)]; }
  const ClipUnit& DeltaClip(int c) const { return deltaClip_[static_cast<std::size_t>(c)]; }
  const DelayRing& DryDelay(int c) const { return dryDelay_[static_cast<std::size_t>(c)]; }
  const PeakHistoryAccumulator& PeakHistory() const { return peakHistory_; }
  const LinearPhaseCrossover& LinearPhase() const { return linearPhase_; }
  const LinearPhaseKernelWorker& KernelWorker() const { return kernelWorker_; }
  // Runs on the kernel worker thread at the start of each design; set before the first block
  // that may ask for kernels (tests hold the worker there).
  void SetKernelDesignHook(std::function<void()> hook) { kernelWorker_.SetDesignHook(std::move(hook)); }
  // Bytes held by all score meters of the instance.
  std::size_t ScoreMeterMemoryBytes() const;
  // Bytes held by the whole engine as prepared: oversampler, linear-phase crossover, buffers and
  // meters. The engine's own oversampling counts only while it is in use.
  std::size_t MemoryBytes() const;

  // Which chain a block runs.
  enum class Chain : int32_t { kSingleBand, kMultiBandIIR, kMultiBandLinearPhase };
  static Chain ChainOf(const GlobalSettings& settings);
  // The chain that ran the last block; a change of chain fades the old one out first.
  Chain ActiveChain() const { return activeChain_; }

private:
  void ProcessPiece(const double* const* in, double* const* out, int32_t n, int32_t m,
                    int32_t frames, const GlobalSettings& settings, const BlockContext& context);
  void FollowTransport(const GlobalSettings& settings, const BlockContext& context);
  void ResetMeasurements();
  void RunChains(double* const* out, int32_t n, int32_t m, int32_t frames,
                 const GlobalSettings& settings, const BlockContext& context);
  void ProcessChain(const double* const* in, double* const* out, int32_t frames, int32_t n,
                    int32_t m, const GlobalSettings& settings, const BlockContext& context);
  void ProcessSingleBand(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                         const BlockContext& context);
  void ProcessMultiBand(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                        const BlockContext& context);
  // Whether the chains may work through runs as far as the engine's own ramps go: the delta is
  // not heard and not moving.
  bool RunsPossible() const {
    return runsAllowed_ && !deltaRamp_.Changed() && 100.0 * deltaRamp_.Target() >= 100.0;
  }
  void SwitchChain(Chain chain, const GlobalSettings& settings);
  void RestartDryPath(int32_t latency);
  const double* const* FadedChainInput(int32_t n, int32_t frames);
  void FadeOutChain(double* const* out, int32_t m, int32_t frames, bool fadeOut);
  void SetupCrossoverBanks(const GlobalSettings& settings);
  void ProcessSingleBandRuns(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                             const ClipStage::Context& stageContext);
  void ProcessMultiBandRuns(const StereoPair& pair, int32_t frames, const GlobalSettings& settings,
                            const std::array<ClipStage::Context, kNumStages - 1>& stageContext);
  void MeterRun(const ClipStage::Run& run, int32_t count, const GlobalSettings& settings);
  void MeterStep(const StageTap& tap);
  void PeakHistoryStep(const StageTap& tap, const GlobalSettings& settings);
  void FinishOutput(double* const* out, int32_t n, int32_t m, int32_t frames,
                    const GlobalSettings& settings);
  void PushSpectrumSample(double dry, double wet);
  void PushSpectrumRun(const double* dryL, const double* dryR, const double* wetL,
                       const double* wetR, int32_t count);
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
  int32_t SupportedFactor(int32_t osIndex) const;
  void StartFactor(int32_t factor, const GlobalSettings& settings);
  void SwitchFactor(const GlobalSettings& settings);
  void DropOversamplingChange();
  void FadeInFactorInput(int32_t n, int32_t frames);
  void FadeFactorOutput(double* const* out, int32_t m, int32_t frames, bool fadeOut);
  ClipStage::Context StageContext(int stage, const GlobalSettings& settings,
                                  const BlockContext& context);

  EngineSetup setup_;
  bool isPrepared_ = false;
  int32_t factor_ = 1;
  int32_t resamplingLatency_ = 0; // round trip of the prepared factor, read once at Prepare
  double processingRate_ = 44100.0;
  DriftGenerator drift_;
  IRecordSink* sink_ = nullptr;
  bool runsAllowed_ = true;
  EngineOversampling ownOversampling_;
  IOversampler* oversampler_ = &ownOversampling_;
  LoudnessMeter loudnessIn_;
  LoudnessMeter loudnessOut_;

  std::array<ClipStage, kNumStages> stages_{};
  std::array<ClipUnit, 2> finalClip_{};
  std::array<ClipUnit, 2> deltaClip_{};
  ParamSmoother bypassRamp_;
  ParamSmoother deltaRamp_;

  ChannelBufferSet dryInputCopy_;
  std::array<DelayRing, 2> dryDelay_{};
  std::array<DCFilter, 2> dcFilter_{};
  bool dcBlockWasOn_ = false; // in the previous block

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
    static SettingsInForce Of(const GlobalSettings& settings);
    bool operator==(const SettingsInForce&) const = default;
  };
  SettingsInForce inForce_;
  int32_t peakSpeedInForce_ = -1;

  std::array<CrossoverBank, 2> crossover_{}; // left, right
  LinearPhaseCrossover linearPhase_;
  bool linearPhaseClean_ = false; // the convolver holds only silence
  // Kernels asked of the worker and not yet received (audio thread); a request is not repeated.
  bool kernelsRequested_ = false;
  LinearPhaseKernelRequest kernelRequest_;
  ParamSmoother mbOutputVolume_;

  // Chain changes: the running chain's output fades to silence, then the new chain starts from
  // a clean state with its input fading in, so neither end of the change clicks. A change that
  // moves the latency also fades the whole output (below), since the dry path's delay changes.
  Chain activeChain_ = Chain::kSingleBand;
  double chainOutputFade_ = 1.0;
  double chainInputFade_ = 1.0;
  double chainFadeStep_ = 1.0;
  ChannelBufferSet chainInput_;

  // Factor changes: the main thread prepares the spare crossover and sets kFactorRequested, which
  // hands the spare to the audio thread; once the output has faded out, the audio thread takes
  // the request (kFactorSwitching), swaps the crossovers, restarts at the new factor and hands
  // the old factor's crossover back (kFactorSwitched) for the main thread to free. Withdrawing
  // takes kFactorRequested back. Then the input (dry and chain alike) and the whole output fade
  // in. A change of latency within the factor uses the same fades.
  enum FactorChange : int32_t { kNoFactorChange, kFactorRequested, kFactorSwitching, kFactorSwitched };
  std::atomic<int32_t> factorChange_{kNoFactorChange};
  int32_t requestedFactor_ = 1; // written before kFactorRequested is published
  LinearPhaseCrossover spareLinearPhase_;
  double factorOutputFade_ = 1.0;
  double factorInputFade_ = 1.0;
  bool resamplersFilling_ = false; // the last block played silence while the resamplers filled

  std::array<PeakEnvelope, 2> meterInLevel_{};
  std::array<PeakEnvelope, 2> meterInHold_{};
  std::array<PeakEnvelope, 2> meterOutLevel_{};
  std::array<PeakEnvelope, 2> meterOutHold_{};
  PeakEnvelope clipLevelEnvelope_;
  double peakMaxIn_ = 0.0;
  double peakMaxOut_ = 0.0;

  PeakHistoryAccumulator peakHistory_;
  PeakHistoryRecord peakHistoryRecord_;
  int32_t peakHistoryPending_ = 0;
  SpectrumFrame spectrumFrame_;
  int32_t spectrumFill_ = 0;

  bool transportRunning_ = false;
  std::atomic<bool> measurementResetRequested_{false};
  std::atomic<bool> peakDisplayResetRequested_{false};
  std::atomic<int32_t> latencySamples_{0};
  // The parts of the latency that depend on the factor: resampling round trip and linear-phase
  // split. Written where the factor starts.
  struct FactorLatency {
    int32_t resampling = 0;
    int32_t linearPhase = 0;
  };
  std::atomic<FactorLatency> factorLatency_{};

  EngineReadouts readouts_;
  ClipCurveView curveView_;
  LinearPhaseKernelWorker kernelWorker_;
};
