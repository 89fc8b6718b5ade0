#pragma once
// One plug-in instance as the host sees it: a single object that is the VST3 component, audio
// processor and edit controller at once, wrapping the plug-in object built by the plug-in's
// create function. It also carries the plug-in's requests to the host (IHostConnection).
//
// Threads: the thread that initialises the instance is the host's main thread. The host is
// called (edits, restartComponent) never while a call of the host into the instance is on any
// thread's stack (HostCallScope; process() on the audio thread aside): what such a call finds
// reaches the host once it returned, at the next tick of the host's run loop, or where the host
// offers none (or its run loop stopped ticking) at the start of a later serving call or from the
// process's notifier thread (HostNotifier.h), whichever comes first; one sender at a time, so
// nothing is told twice. What the editor does on an X event or a timer tick of its own reaches
// the host at once. process() runs on the audio thread and never allocates.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IHostConnection.h"
#include "IPlugVST3.h"
#include "IdleTimer.h"
#include "ParameterUnits.h"
#include "ProcessBuffers.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pslextensions/ipslgainreduction.h"

namespace iplug::vst3 {

class PlugInstance final : public Steinberg::Vst::IComponent,
                           public Steinberg::Vst::IAudioProcessor,
                           public Steinberg::Vst::IEditController,
                           public Steinberg::Vst::IEditController2,
                           public Steinberg::Vst::IUnitInfo,
                           public Steinberg::Vst::IConnectionPoint,
                           public Steinberg::Vst::IProcessContextRequirements,
                           public Steinberg::Vst::IMidiMapping,
                           public Steinberg::Vst::ChannelContext::IInfoListener,
                           public Presonus::IGainReductionInfo,
                           public iplug::IHostConnection {
public:
  // The host's bypass parameter, after the plug-in's own.
  static constexpr Steinberg::Vst::ParamID kBypassParamId = 65536;
  static constexpr int kMaxBlockFrames = 65536;
  // The highest sample rate taken: twice the highest audio interfaces offer (768 kHz), above the
  // 1234567.8 Hz Steinberg's validator sets up. The preparations grow with the rate, and one far
  // beyond would hold the host for many seconds at each set-up.
  static constexpr double kMaxSampleRate = 1536000.0;

  // Takes ownership of `plug`. Reference count 1.
  explicit PlugInstance(std::unique_ptr<iplug::IPlugVST3> plug);
  ~PlugInstance() override;
  PlugInstance(const PlugInstance&) = delete;
  PlugInstance& operator=(const PlugInstance&) = delete;

  iplug::IPlugVST3& Plug() { return *mPlug; }
  // An editor view's host frame, offered while the view holds it and withdrawn when it may go.
  void OfferViewFrame(Steinberg::IPlugFrame* frame);
  void WithdrawViewFrame(Steinberg::IPlugFrame* frame);

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPluginBase (both roles)
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                               Steinberg::Vst::RoutingInfo& outInfo) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  // IEditController
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IEditController2
  Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) override;
  Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) override;
  Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;

  // IUnitInfo
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::CString attributeId,
                                               Steinberg::Vst::String128 attributeValue) override;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                     Steinberg::int32 programIndex) override;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                    Steinberg::int16 midiPitch,
                                                    Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) override;

  // IConnectionPoint: both roles are this object, so there is nothing to connect.
  Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
  Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
  Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

  // IProcessContextRequirements
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  // IMidiMapping: no MIDI controller is mapped.
  Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                            Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                            Steinberg::Vst::ParamID& id) override;

  // ChannelContext::IInfoListener
  Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

  // Presonus::IGainReductionInfo
  double PLUGIN_API getGainReductionValueInDb() override;

  // iplug::IHostConnection
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfLatencyChange() override;
  void InformHostOfParameterValuesChange() override;
  bool IsMainThread() const override;

  // HostCallScope's side. Enter counts a call of the host on any thread (process() only on the
  // main thread) and returns whether it counted it; a `serves` main-thread call made while no
  // other is on any stack first sends what earlier calls left pending when the host offers no
  // run loop.
  bool EnterHostCall(bool serves, bool process);
  void LeaveHostCall();

  // The notifier's side (HostNotifier.h). A reference taken only while the instance is alive.
  bool AddRefUnlessDestroyed();
  // Sends what waits when no host call is on any stack and no run loop of the host ticks.
  void ServeFromNotifier();

private:
  struct PendingEdit {
    enum class Kind { kBegin, kPerform, kEnd };
    Kind kind;
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value; // kPerform only
  };

  // Hosts whose bus proposals are accepted as they come, whatever they are.
  bool HostTakesAnyArrangement() const;
  // Hosts that deliver every bus channel whether or not they activated the bus.
  bool HostIgnoresBusActivation() const;
  // Hosts whose stream reports failure on a read that still delivered bytes.
  bool HostFailsReadsWithData() const;

  void IdentifyHost(Steinberg::FUnknown* context);
  // Puts the idle tick on the longest-lived run loop on offer: the host context's, else the
  // component handler's, else the editor frame's; stops it when the frame it ran on was
  // withdrawn and nothing else offers one; with none left the notifier stands in at once, and a
  // new one gets its time to tick before it does. Main thread.
  void PlaceIdleTimer();
  void ChooseRunLoop();
  bool RunIdleTimerOnHostContext();
  void OnIdleTick();
  // The tick's work: sends what waits, then updates the editor and the plug-in's idle state.
  void IdleWork();
  // Without a run loop from the host, the start of a serving call stands in for the idle tick,
  // so pending notices (a changed latency, edits) still reach the host, though never inside the
  // call that found them. It also asks for a run loop again: Ardour's component handler offers
  // one once its editor was built.
  void ServeWithoutRunLoop();
  // Whether the main thread may call the host now: no call of the host on any stack.
  bool MayCallHost() const;
  // Whether the host's run loop ticks for the instance: its timer fired lately.
  bool RunLoopTicks() const;
  // Whether anything waits to be sent (restart flags, a latency report, edits).
  bool NoticesWait();
  // Keeps an edit and sends it at once, after any still pending, when the host may be called;
  // else the next sender does. Edits made off the main thread are never sent.
  void TellHostOfEdit(const PendingEdit& edit);
  // Sends what waits (edits in order, then one restartComponent with every flag kept), unless
  // another thread is sending, a host call is on any stack or no component handler is there.
  void SendPending();
  bool TakeSending();
  void EndSending();
  // Until no other thread sends (terminate, which must leave nothing to be sent after it), for
  // a second at most.
  void AwaitSending();
  static void SendEdit(Steinberg::Vst::IComponentHandler& handler, const PendingEdit& edit);
  // While an editor is open, sends it the values that changed since the last tick (host
  // automation arrives on the audio thread, which never touches the editor).
  void SyncEditorValues();
  // Asks the host to re-read what `flags` name: at once when the host may be called, else by the
  // next sender.
  void RequestRestart(Steinberg::int32 flags);
  // Drops everything waiting for the host and the component handler (terminate).
  void DropNotices();
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  // The engine takes the host's bypass (audio thread, or the main thread while restoring).
  void SetBypassFromHost(bool bypassed);
  void UpdateTimeInfo(const Steinberg::Vst::ProcessContext* context);
  void ProcessAudio(Steinberg::Vst::ProcessData& data);
  Steinberg::tresult ReadState(Steinberg::IBStream* state);
  Steinberg::tresult WriteState(Steinberg::IBStream* state);
  const IParam* ParamById(Steinberg::Vst::ParamID id) const;
  void FillParameterInfo(Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo& info) const;

  std::atomic<Steinberg::uint32> mRefCount{1};
  std::unique_ptr<iplug::IPlugVST3> mPlug;
  ParameterUnits mUnits;
  ProcessBuffers mBuffers;
  // Guards the buffers against a set-up that a host runs while another thread still
  // processes; process() never waits for it and answers such a block with silence.
  std::mutex mBuffersMutex;
  IdleTimer mIdleTimer;

  std::atomic<std::thread::id> mMainThread;
  int mInitializeCount = 0;
  Steinberg::FUnknown* mHostContext = nullptr;
  // Set and read under mNoticeMutex where another thread may send; the main thread reads it alone.
  Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
  Steinberg::IPlugFrame* mViewFrame = nullptr; // offered by the editor view; not counted
  Steinberg::Vst::UnitID mSelectedUnit = Steinberg::Vst::kRootUnitId;
  // The host bypass as the host last set it, through the controller, process() or a state;
  // the engine takes it at the next block.
  std::atomic<bool> mHostBypass{false};
  std::atomic<Steinberg::int32> mPendingRestartFlags{0};
  std::atomic<int> mHostCalls{0}; // calls of the host on any thread's stack (process() aside)
  // When the idle timer last fired, or was placed on a run loop (steady clock).
  std::atomic<std::chrono::steady_clock::rep> mLastTick{0};
  // When the last call of the host returned with no other on any stack (steady clock).
  std::atomic<std::chrono::steady_clock::rep> mLastCallEnd{0};
  // When the notifier first found the notices waiting now; 0 when none wait. Notifier only.
  std::chrono::steady_clock::rep mNoticeSeen = 0;
  // Never held while the host is called: the host's own calls take it.
  std::mutex mNoticeMutex;
  std::vector<PendingEdit> mPendingEdits; // in order; under mNoticeMutex
  // The one thread sending to the host at a time, none when default.
  std::mutex mSenderMutex;
  std::condition_variable mSenderDone;
  std::thread::id mSender;
  std::vector<double> mShownValues; // normalised values the editor shows; NaN: unknown

  bool mInputBusActive = true;
  bool mOutputBusActive = true;
};

// The instance behind a plug-in object built by this binding; nullptr for any other.
PlugInstance* InstanceOf(iplug::IPlugVST3& plug);

} // namespace iplug::vst3
