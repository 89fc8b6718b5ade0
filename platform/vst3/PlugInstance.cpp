#include "PlugInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "HostCallScope.h"
#include "HostName.h"
#include "PlugViewFactory.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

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
  mMainThread = std::this_thread::get_id();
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
  mIdleTimer.Stop();
  if (mComponentHandler) {
    mComponentHandler->release();
    mComponentHandler = nullptr;
  }
  mPendingEdits.clear();
  if (mHostContext) {
    mHostContext->release();
    mHostContext = nullptr;
  }
  return kResultOk;
}

void PlugInstance::OnIdleTick() {
  SendPendingEdits();
  const int32 flags = mPendingRestartFlags.exchange(0);
  if (flags) RequestRestart(flags);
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
  mServing = true;
  OnIdleTick();
  mServing = false;
}

bool PlugInstance::EnterHostCall(bool serves) {
  if (!IsMainThread()) return false;
  // Only a call that is not nested serves, and never one the host makes while it answers what
  // serving told it (Ardour re-activates the instance inside its restartComponent).
  if (serves && mHostCallDepth == 0 && !mServing) ServeWithoutRunLoop();
  ++mHostCallDepth;
  return true;
}

void PlugInstance::LeaveHostCall() { --mHostCallDepth; }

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

bool PlugInstance::MayCallHost() const { return mComponentHandler && IsMainThread() && mHostCallDepth == 0; }

void PlugInstance::RequestRestart(int32 flags) {
  if (!MayCallHost()) {
    mPendingRestartFlags.fetch_or(flags);
    return;
  }
  SendPendingEdits();
  mComponentHandler->restartComponent(flags);
}

void PlugInstance::TellHostOfEdit(const PendingEdit& edit) {
  if (!mComponentHandler || !IsMainThread()) return;
  if (mHostCallDepth > 0) {
    mPendingEdits.push_back(edit);
    return;
  }
  // Edits kept from a host's call go first, so the host hears every gesture in order.
  SendPendingEdits();
  SendEdit(edit);
}

void PlugInstance::SendPendingEdits() {
  if (mPendingEdits.empty() || !MayCallHost()) return;
  // The host may call in again while it hears an edit; what that call finds is kept anew.
  const std::vector<PendingEdit> edits = std::exchange(mPendingEdits, {});
  for (const PendingEdit& edit : edits)
    if (mComponentHandler) SendEdit(edit);
}

void PlugInstance::SendEdit(const PendingEdit& edit) {
  switch (edit.kind) {
    case PendingEdit::Kind::kBegin: mComponentHandler->beginEdit(edit.id); break;
    case PendingEdit::Kind::kPerform: mComponentHandler->performEdit(edit.id, edit.value); break;
    case PendingEdit::Kind::kEnd: mComponentHandler->endEdit(edit.id); break;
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

bool PlugInstance::IsMainThread() const { return std::this_thread::get_id() == mMainThread; }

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
  if (mPlug->GetBypassed()) return 0.0;
  const double linear = std::fabs(mPlug->GetGainReductionLinear());
  if (!std::isfinite(linear)) return 0.0;
  return linear > 1e-7 ? 20.0 * std::log10(linear) : -140.0;
}

} // namespace iplug::vst3
