#pragma once
// The plug-in class: one object per instance holding the state of every subsystem.
//
// Threads: the constructor, the destructor, state calls, editor hooks and the idle tick run on
// the host's main thread; ProcessAudioBlock and host automation arrive on the audio thread.
// Request flags that hand work from one thread to the other are atomics.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CMABStore.h"
#include "ClipResponseFileList.h"
#include "ClipResponseSet.h"
#include "DataFolders.h"
#include "EditorHooks.h"
#include "GlobalSettings.h"
#include "IPlugVST3.h"
#include "PresetLists.h"
#include "ProcessingEngine.h"
#include "RecordQueues.h"
#include "UpdateChecker.h"

namespace ferrolith {

// Editor commands sent through OnParameterChange above the parameter range.
enum ActionTag : int {
  kActionAbout = 151,
  kActionCheckUpdate = 152,
  kActionPresetLoad = 155,
  kActionPresetSave = 156,
  kActionPresetSaveDefault = 157,
  kActionPresetRescan = 158,
  kActionGUIScaleFromWindow = 159,
  kActionGUIScaleToggle = 160,
  kActionGUIScaleMin = 161,
  kActionGUIScaleMenu = 162,
  kActionABCopy = 163,
  kActionResetMeasurement = 164,
  kActionClip0MatchOutputToCeil = 165,
  kActionClip1MatchOutputToCeil = 166,
  kActionClip2MatchOutputToCeil = 167,
  kActionClip3MatchOutputToCeil = 168,
  kActionClipCopy = 169,
  kActionClipPaste = 170,
  kActionClipReset = 171,
  kActionClipLoad = 172,
  kActionClipSave = 173,
  kActionClipListFiles = 174,
  kActionClipLoadListed = 175,
};

class Ferrolith : public iplug::IPlugVST3 {
public:
  // Builds the editor side of an instance (MakeFerrolithEditor in the bundle).
  using EditorMaker = std::unique_ptr<EditorHooks> (*)(Ferrolith& plug);

  // Without an editor maker the instance has no editor: no graphics factory is installed and
  // the scale commands do nothing.
  explicit Ferrolith(const iplug::InstanceInfo& info, EditorMaker makeEditor = nullptr);
  ~Ferrolith() override;

  // Parameter changes and editor commands (indices above the parameter range).
  void OnParameterChange(int paramIdx, int source, int sampleOffset) override;

  void ProcessAudioBlock(double** inputs, double** outputs, int nFrames) override;
  void ResetProcessing() override;
  void StopProcessing() override;
  void OnBypassChange() override;
  double GetGainReductionLinear() const override { return 1.0; }
  void OnIdleUpdate() override;

  bool SerializeStateChunk(iplug::IByteChunk& chunk) const override;
  int UnserializeStateChunk(const iplug::IByteChunk& chunk, int startPos) override;
  int StateChunkEnd(const iplug::IByteChunk& chunk, int startPos) const override;

  void OnEditorOpen() override;
  void OnEditorClose() override;

  // A consistent copy of the settings mirrors.
  GlobalSettings Settings() const;
  const ProcessingEngine& Engine() const { return mEngine; }
  // Runs on the engine's kernel worker at the start of each linear-phase kernel design; set
  // before processing starts (tests hold the worker there).
  void SetKernelDesignHook(std::function<void()> hook) { mEngine.SetKernelDesignHook(std::move(hook)); }
  // Makes the saturation drift repeatable from here on (tests); otherwise seeded from the
  // processor time.
  void SeedDriftGenerator(uint32_t seed) { mEngine.SeedDriftGenerator(seed); }
  // Tests: holds the settings lock as a main-thread writer of the mirrors does, briefly, in use.
  std::unique_lock<std::mutex> HoldSettingsLock() { return std::unique_lock(mSettingsMutex); }
  RecordQueues& Queues() { return mQueues; }
  const CMABStore& ABStore() const { return mABStore; }
  const IMPlugPaths& Paths() const { return mPaths; }
  const CPresetLists& PresetLists() const { return mPresetLists; }
  const ClipResponseFileList& ClipFileList() const { return mClipFileList; }
  ClipResponseFileList& ClipFileList() { return mClipFileList; }

  // Sets one parameter as if the user moved its control: host told, dispatcher run, controls
  // moved. Nothing happens when the parameter already holds the value.
  void SetParameterAndNotify(int paramIdx, bool isNormalized, double value);
  // Sets several parameters to plain values as one change: the sound takes them all at the same
  // block, then the host hears each parameter that changed (its own begin, perform and end) and
  // the controls follow. No lock is held while the host is told. Main thread.
  void SetParametersAndNotify(std::span<const std::pair<int, double>> plainValues);

  // Presets. Loading changes nothing unless the whole file is sound; true when applied.
  void ApplyPresetRecord(const iplug::IPreset& record, bool listedOnly);
  bool LoadPresetFile(const std::string& path);
  bool SavePresetFile(const std::string& path) const;
  bool SaveDefaultPreset() const;
  void RescanUserPresets();

  // Clip settings of a stage (0-3): the shared clipboard, defaults and clip files.
  void CopyClipResponse(int stage) const;
  void PasteClipResponse(int stage);
  void ResetClipResponse(int stage);
  bool LoadClipResponseFile(int stage, const std::string& path);
  bool SaveClipResponseFile(int stage, const std::string& path) const;
  void ScanClipResponseFiles();

  // The version check: true when the service knows a newer version.
  UpdateCheckResult CheckForUpdate() const;
  std::string AboutText() const;

  // The stage the clip commands address: 0 in single-band mode, 1-3 for the active band, -1 none.
  int ActiveClipStage() const;

protected:
  int HostCodeFromName(const char* name) const override;

private:
  // The editor side reads and writes the GUI scale mirror and the editor's request flags.
  friend class FerrolithEditor;

  // Writes a parameter's value into its mirror field when it differs; true when it did.
  bool StoreMirrorIfChanged(int paramIdx, int source);
  // StoreMirrorIfChanged off the main thread: into the audio thread's own mirrors.
  bool StoreAudioMirrorIfChanged(int paramIdx);
  // Hands the audio thread's pending automation to the shared mirrors and takes a fresh copy of
  // them; the caller holds mSettingsMutex.
  void ExchangeAudioMirrors();
  // Dispatcher helpers.
  void OnStageParameterChange(int paramIdx, int stage, int stageBase, int source);
  bool DispatchGlobalParameter(int paramIdx, int source);
  // Carries out a changed parameter's effects (ParamEffect bits of its row).
  void ApplyParamEffects(unsigned effects);
  // Tells the host the latency of what the engine plays when it differs from what the host was
  // last told. From inside a block the host reads the new value at once and is asked to re-read
  // it at the next main-thread tick.
  void ReportHeardLatency();
  void ReportHeardLatencyFromBlock();
  // Brings the editor up to date with the modes; from the audio thread it waits for the idle tick.
  void UpdateGUI();
  void UpdateGUINow();

  BlockContext MakeBlockContext() const;

  void InitParams();
  void MakeFactoryPresets();
  // Applies the default preset file of the data folder when there is a sound one.
  bool LoadDefaultPreset();
  // Applies staged values, refills the preset slot and runs the dispatcher for every parameter.
  void ApplyStagedPreset(const struct StagedParameters& staged, int source);
  void ApplyClipResponse(int stage, const ClipResponseValues& values);
  // Lists the key-table parameters in the A/B store with their values at construction.
  void InitABStore();
  // Prepares all processing state for the current rate, block size and oversampling; the caller
  // holds the processing lock (or no block can run yet).
  void ResetDSP();
  // The oversampling index the processing should use: "OS mode", or offline the "OS offline
  // mode" unless it is "1:1".
  static int OSIndexInUse(const GlobalSettings& settings, bool offline);
  // Builds the editor side, which installs the editor's graphics factory and layout function.
  void InitPlugControls(EditorMaker makeEditor);
  // The editor's commands (scale, menus, clip files); false for any other index.
  bool OnEditorAction(int action);
  // The commands that need no editor: A/B copy, measurement reset, output volume to ceiling;
  // false for any other index.
  bool OnPlugAction(int action);
  // Exchanges the current values of the A/B store's parameters with the stored ones.
  void SwapABSlots();
  // Makes the other slot equal to the current one.
  void CopyToOtherABSlot();
  // Sets a stage's output volume to the opposite of its ceiling (single ceiling only).
  void MatchOutputToCeiling(int stage);
  // Resize and tooltip requests, served while an editor exists.
  void IdleUpdateEditor();

  // Mirrors are written by the dispatcher on whichever thread a change arrives and copied for
  // each block; the mutex is held only for single field writes and those copies.
  GlobalSettings mSettings;
  mutable std::mutex mSettingsMutex;
  // Audio thread: the mirrors as it last copied them plus the host automation it received
  // since (written here first, so that it never waits for the main thread's lock), with the
  // parameters whose automation the shared mirrors have not taken yet.
  GlobalSettings mAudioMirrors;
  std::vector<uint8_t> mAudioMirrorsPending;
  bool mAnyAudioMirrorPending = false;
  GlobalSettings mBlockSettings; // audio thread: the settings the current block runs with
  ProcessingEngine mEngine;
  RecordQueues mQueues;
  CMABStore mABStore; // the other A/B slot's values of the key-table parameters
  IMPlugPaths mPaths;
  CPresetLists mPresetLists;
  ClipResponseFileList mClipFileList;
  // Guards the engine against a reset (set-up, activation), which hosts make with processing
  // stopped; the audio thread only tries it (offline it waits) and never holds it for the main
  // thread, which follows the settings on its own.
  std::mutex mDspMutex;

  double mPreparedSampleRate = 0.0;
  int mPreparedBlockSize = 0;
  int mNumInputChannels = 0;
  int mNumOutputChannels = 0;
  int mOSIndex = 0;    // oversampling index prepared: 0 none, 1..8 = 2x..256x
  bool mOnline = true; // false while the host renders offline

  std::atomic<bool> mAboutRequested{false};
  std::atomic<bool> mUpdateCheckRequested{false};
  std::atomic<bool> mResizeRequested{false};
  std::atomic<bool> mTooltipsRequested{false};
  std::atomic<bool> mEditorOpen{false};
  std::atomic<bool> mUpdateGUIRequested{false};

  std::unique_ptr<EditorHooks> mEditor; // null without an editor
};

} // namespace ferrolith
