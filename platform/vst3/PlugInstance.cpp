#include "PlugInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "HostCallScope.h"
#include "HostName.h"
#include "HostNotifier.h"
#include "PlugViewFactory.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A run loop whose timer has not fired for this long counts as not ticking, and the notifier
// stands in for it: a host that offered one and stopped running it (or never ran it).
constexpr std::chrono::milliseconds kRunLoopSilence{1000};
// Hosts make their calls in runs (Ardour's preset load: setState, setComponentState, the
// controller's setState, then a value read for every parameter, all under a lock of its own):
// the notifier waits for this long without a call before it sends, so that it does not meet
// that lock, unless a notice has waited for kNoticePatience, past which it takes any moment
// with no call on any stack. With its sweep every 5 ms, a host that keeps calling in (reading
// values every few milliseconds) hears within about 35 ms, one that pauses sooner; the rest of
// 100 ms is left to a busy machine's scheduling.
constexpr std::chrono::milliseconds kQuietBeforeSending{20};
constexpr std::chrono::milliseconds kNoticePatience{25};

// How long terminate waits for a sender on another thread.
constexpr std::chrono::seconds kSenderWaitLimit{1};

std::chrono::steady_clock::rep Ticks(std::chrono::milliseconds ms) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(ms).count();
}

std::chrono::steady_clock::rep Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

template <typename Interface>
bool Offer(const TUID queryIid, Interface* face, void** obj) {
  if (!FUnknownPrivate::iidEqual(queryIid, Interface::iid)) return false;
  face->addRef();
  *obj = face;
  return true;
}

} // namespace

PlugInstance::PlugInstance(std::unique_ptr<iplug::IPlugVST3> plug)
    : mPlug(std::move(plug)), mUnits(*mPlug), mIdleTimer([this] { OnIdleTick(); }),
      mMainThread(std::this_thread::get_id()),
      mShownValues(static_cast<size_t>(mPlug->NParams()), std::numeric_limits<double>::quiet_NaN()) {
  mPlug->SetHostConnection(this);
}

PlugInstance::~PlugInstance() {
  host_notifier::Unregister(*this);
  mIdleTimer.Stop();
  mPlug->SetHostConnection(nullptr);
  if (mComponentHandler) mComponentHandler->release();
  if (mHostContext) mHostContext->release();
}

PlugInstance* InstanceOf(iplug::IPlugVST3& plug) { return dynamic_cast<PlugInstance*>(plug.GetHostConnection()); }

void OfferPlugViewFrame(iplug::IPlugVST3& plug, IPlugFrame* frame) {
  if (PlugInstance* instance = InstanceOf(plug)) instance->OfferViewFrame(frame);
}

void WithdrawPlugViewFrame(iplug::IPlugVST3& plug, IPlugFrame* frame) {
  if (PlugInstance* instance = InstanceOf(plug)) instance->WithdrawViewFrame(frame);
}

void PlugInstance::OfferViewFrame(IPlugFrame* frame) {
  if (!frame) return;
  mViewFrame = frame;
  PlaceIdleTimer();
}

void PlugInstance::WithdrawViewFrame(IPlugFrame* frame) {
  if (!frame || frame != mViewFrame) return;
  mViewFrame = nullptr;
  PlaceIdleTimer();
}

void PlugInstance::PlaceIdleTimer() {
  ChooseRunLoop();
  // Where no run loop is left the notifier stands in at once; a new one has its time to tick.
  if (mIdleTimer.GetSource() == IdleTimer::Source::kNone) mLastTick.store(0);
  else if (mLastTick.load() == 0) mLastTick.store(Now());
}

void PlugInstance::ChooseRunLoop() {
  using Source = IdleTimer::Source;
  constexpr int kMs = iplug::IPlugVST3::kIdleIntervalMs;
  if (mInitializeCount == 0) {
    mIdleTimer.Stop();
    return;
  }
  const Source source = mIdleTimer.GetSource();
  if (source == Source::kHostContext || RunIdleTimerOnHostContext()) return;
  if (source == Source::kComponentHandler) return;
  if (mComponentHandler && mIdleTimer.RunOn(mComponentHandler, Source::kComponentHandler, kMs)) return;
  if (mViewFrame && (mIdleTimer.RunsOn(mViewFrame) || mIdleTimer.RunOn(mViewFrame, Source::kEditorFrame, kMs))) return;
  // The frame it ran on was withdrawn: its run loop may be destroyed with the view.
  if (source == Source::kEditorFrame) mIdleTimer.Stop();
}

bool PlugInstance::RunIdleTimerOnHostContext() {
  if (!mHostContext) return false;
  constexpr int kMs = iplug::IPlugVST3::kIdleIntervalMs;
  if (mIdleTimer.RunOn(mHostContext, IdleTimer::Source::kHostContext, kMs)) return true;
  IHostApplication* app = nullptr;
  if (mHostContext->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&app)) != kResultOk || !app)
    return false;
  const bool running = mIdleTimer.RunOn(app, IdleTimer::Source::kHostContext, kMs);
  app->release();
  return running;
}

tresult PLUGIN_API PlugInstance::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(queryIid, Steinberg::IPluginBase::iid) ||
      FUnknownPrivate::iidEqual(queryIid, IComponent::iid)) {
    addRef();
    *obj = static_cast<IComponent*>(this);
    return kResultOk;
  }
  if (Offer<IAudioProcessor>(queryIid, this, obj) || Offer<IEditController>(queryIid, this, obj) ||
      Offer<IEditController2>(queryIid, this, obj) || Offer<IUnitInfo>(queryIid, this, obj) ||
      Offer<IConnectionPoint>(queryIid, this, obj) || Offer<IProcessContextRequirements>(queryIid, this, obj) ||
      Offer<IMidiMapping>(queryIid, this, obj) || Offer<ChannelContext::IInfoListener>(queryIid, this, obj) ||
      Offer<Presonus::IGainReductionInfo>(queryIid, this, obj))
    return kResultOk;
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API PlugInstance::addRef() { return ++mRefCount; }

bool PlugInstance::AddRefUnlessDestroyed() {
  uint32 count = mRefCount.load();
  while (count > 0)
    if (mRefCount.compare_exchange_weak(count, count + 1)) return true;
  return false;
}

uint32 PLUGIN_API PlugInstance::release() {
  const uint32 count = --mRefCount;
  if (count == 0) delete this;
  return count;
}

tresult PLUGIN_API PlugInstance::initialize(FUnknown* context) {
  const HostCallScope call(*this);
  // Hosts that treat the component and the controller as two objects initialise this object
  // once per role; only the first call sets things up.
  if (mInitializeCount++ > 0) return kResultOk;
  mMainThread.store(std::this_thread::get_id());
  if (context) {
    context->addRef();
    mHostContext = context;
  }
  try {
    IdentifyHost(context);
  } catch (...) {
    return kInternalError;
  }
  PlaceIdleTimer();
  host_notifier::Register(*this);
  return kResultOk;
}

void PlugInstance::IdentifyHost(FUnknown* context) {
  if (mPlug->GetHost() != iplug::IPluginBase::kHostUninit) return;
  std::string name;
  if (ReadHostName(context, name)) mPlug->SetHostInfo(name.c_str(), 0);
}

tresult PLUGIN_API PlugInstance::terminate() {
  const HostCallScope call(*this);
  if (mInitializeCount == 0) return kResultOk;
  if (--mInitializeCount > 0) return kResultOk;
  host_notifier::Unregister(*this);
  mIdleTimer.Stop();
  DropNotices();
  if (mHostContext) {
    mHostContext->release();
    mHostContext = nullptr;
  }
  return kResultOk;
}

void PlugInstance::DropNotices() {
  // A sender on another thread finishes first; what its host's answer left is dropped too.
  AwaitSending();
  Steinberg::Vst::IComponentHandler* handler = nullptr;
  {
    const std::lock_guard lock(mNoticeMutex);
    handler = std::exchange(mComponentHandler, nullptr);
    mPendingEdits.clear();
    mPendingRestartFlags.store(0);
  }
  (void)mPlug->TakeLatencyReport();
  if (handler) handler->release();
}

void PlugInstance::OnIdleTick() {
  mLastTick.store(Now());
  IdleWork();
}

void PlugInstance::IdleWork() {
  if (MayCallHost()) SendPending();
  try {
    SyncEditorValues();
    mPlug->OnTimer();
  } catch (...) {
    // A failing idle tick must not unwind into the host's run loop; the next tick tries again.
  }
}

void PlugInstance::ServeWithoutRunLoop() {
  PlaceIdleTimer();
  if (mIdleTimer.GetSource() != IdleTimer::Source::kNone) return;
  IdleWork();
}

void PlugInstance::ServeFromNotifier() {
  if (!NoticesWait()) {
    mNoticeSeen = 0;
    return;
  }
  const auto now = Now();
  if (mNoticeSeen == 0) mNoticeSeen = now;
  if (mHostCalls.load() != 0 || RunLoopTicks()) return;
  if (now - mLastCallEnd.load() < Ticks(kQuietBeforeSending) && now - mNoticeSeen < Ticks(kNoticePatience)) return;
  SendPending();
}

bool PlugInstance::NoticesWait() {
  const std::lock_guard lock(mNoticeMutex);
  // Without a handler nothing can be sent, and nothing counts as waiting yet.
  if (!mComponentHandler) return false;
  return mPendingRestartFlags.load() != 0 || mPlug->LatencyReportWaits() || !mPendingEdits.empty();
}

bool PlugInstance::RunLoopTicks() const {
  const auto last = mLastTick.load();
  return last != 0 && Now() - last < Ticks(kRunLoopSilence);
}

bool PlugInstance::EnterHostCall(bool serves, bool process) {
  const bool mainThread = IsMainThread();
  if (process && !mainThread) return false;
  // Only a call made while no other is on any stack serves, and never one the host makes while
  // it answers what a sender told it (Ardour re-activates the instance inside its
  // restartComponent): the sender is still sending then.
  if (serves && mainThread && mHostCalls.load() == 0) ServeWithoutRunLoop();
  mHostCalls.fetch_add(1);
  return true;
}

void PlugInstance::LeaveHostCall() {
  if (mHostCalls.fetch_sub(1) == 1) mLastCallEnd.store(Now());
}

void PlugInstance::SyncEditorValues() {
  if (!mPlug->GetParameterValueFeed()) {
    std::fill(mShownValues.begin(), mShownValues.end(), std::numeric_limits<double>::quiet_NaN());
    return;
  }
  for (int i = 0; i < mPlug->NParams(); ++i) {
    const double value = mPlug->GetParam(i)->GetNormalized();
    double& shown = mShownValues[static_cast<size_t>(i)];
    if (value == shown) continue;
    shown = value;
    mPlug->SendParameterValueToControls(i, value, true);
  }
}

bool PlugInstance::MayCallHost() const { return IsMainThread() && mHostCalls.load() == 0; }

void PlugInstance::RequestRestart(int32 flags) {
  mPendingRestartFlags.fetch_or(flags);
  if (MayCallHost()) SendPending();
}

void PlugInstance::TellHostOfEdit(const PendingEdit& edit) {
  if (!IsMainThread()) return;
  {
    const std::lock_guard lock(mNoticeMutex);
    if (!mComponentHandler) return;
    mPendingEdits.push_back(edit);
  }
  // Edits kept from a host's call go first, so the host hears every gesture in order.
  if (MayCallHost()) SendPending();
}

void PlugInstance::SendPending() {
  if (!TakeSending()) return;
  // Checked again as the sender: a call that started meanwhile holds everything back.
  if (mHostCalls.load() == 0) {
    Steinberg::Vst::IComponentHandler* handler = nullptr;
    std::vector<PendingEdit> edits;
    int32 flags = 0;
    {
      const std::lock_guard lock(mNoticeMutex);
      if (mComponentHandler) {
        handler = mComponentHandler;
        handler->addRef();
        edits.swap(mPendingEdits);
        flags = mPendingRestartFlags.exchange(0) | (mPlug->TakeLatencyReport() ? kLatencyChanged : 0);
      }
    }
    // The host may call in while it hears this; what those calls find waits for the next sender.
    if (handler) {
      for (const PendingEdit& edit : edits) SendEdit(*handler, edit);
      if (flags) handler->restartComponent(flags);
      handler->release();
    }
  }
  EndSending();
}

bool PlugInstance::TakeSending() {
  const std::lock_guard lock(mSenderMutex);
  if (mSender != std::thread::id()) return false;
  mSender = std::this_thread::get_id();
  return true;
}

void PlugInstance::EndSending() {
  {
    const std::lock_guard lock(mSenderMutex);
    mSender = std::thread::id();
  }
  mSenderDone.notify_all();
}

void PlugInstance::AwaitSending() {
  std::unique_lock lock(mSenderMutex);
  const std::thread::id self = std::this_thread::get_id();
  // Bounded: a host whose answer waits for a lock it holds around this very call would
  // otherwise wait for itself. Past the bound the sender, which holds its own references to the
  // instance and the handler, finishes on its own.
  (void)mSenderDone.wait_for(lock, kSenderWaitLimit, [&] { return mSender == std::thread::id() || mSender == self; });
}

void PlugInstance::SendEdit(IComponentHandler& handler, const PendingEdit& edit) {
  switch (edit.kind) {
    case PendingEdit::Kind::kBegin: handler.beginEdit(edit.id); break;
    case PendingEdit::Kind::kPerform: handler.performEdit(edit.id, edit.value); break;
    case PendingEdit::Kind::kEnd: handler.endEdit(edit.id); break;
  }
}

void PlugInstance::BeginInformHostOfParamChange(int paramIdx) {
  TellHostOfEdit({PendingEdit::Kind::kBegin, static_cast<ParamID>(paramIdx), 0.0});
}

void PlugInstance::InformHostOfParamChange(int paramIdx, double normalizedValue) {
  TellHostOfEdit({PendingEdit::Kind::kPerform, static_cast<ParamID>(paramIdx), normalizedValue});
}

void PlugInstance::EndInformHostOfParamChange(int paramIdx) {
  TellHostOfEdit({PendingEdit::Kind::kEnd, static_cast<ParamID>(paramIdx), 0.0});
}

void PlugInstance::InformHostOfLatencyChange() { RequestRestart(kLatencyChanged); }

void PlugInstance::InformHostOfParameterValuesChange() { RequestRestart(kParamValuesChanged); }

bool PlugInstance::IsMainThread() const { return std::this_thread::get_id() == mMainThread.load(); }

bool PlugInstance::HostTakesAnyArrangement() const {
  const int host = mPlug->GetHost();
  return host == 28 || host == 51 || host == 68; // Ardour, Mixbus32C, Mixbus
}

bool PlugInstance::HostIgnoresBusActivation() const {
  const int host = mPlug->GetHost();
  return host == 5 || host == 39; // Cakewalk, Audacity
}

bool PlugInstance::HostFailsReadsWithData() const {
  const int host = mPlug->GetHost();
  return host == 31 || host == 32; // WaveLab, WaveLab Elements
}

tresult PLUGIN_API PlugInstance::connect(IConnectionPoint* /*other*/) { return kResultOk; }
tresult PLUGIN_API PlugInstance::disconnect(IConnectionPoint* /*other*/) { return kResultOk; }
tresult PLUGIN_API PlugInstance::notify(IMessage* /*message*/) { return kResultFalse; }

uint32 PLUGIN_API PlugInstance::getProcessContextRequirements() {
  return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedTransportState;
}

tresult PLUGIN_API PlugInstance::getMidiControllerAssignment(int32 /*busIndex*/, int16 /*channel*/,
                                                             CtrlNumber /*midiControllerNumber*/, ParamID& /*id*/) {
  return kResultFalse;
}

tresult PLUGIN_API PlugInstance::setChannelContextInfos(IAttributeList* /*list*/) { return kResultOk; }

double PLUGIN_API PlugInstance::getGainReductionValueInDb() {
  const HostCallScope call(*this);
  if (mPlug->GetBypassed()) return 0.0;
  const double linear = std::fabs(mPlug->GetGainReductionLinear());
  if (!std::isfinite(linear)) return 0.0;
  return linear > 1e-7 ? 20.0 * std::log10(linear) : -140.0;
}

} // namespace iplug::vst3
