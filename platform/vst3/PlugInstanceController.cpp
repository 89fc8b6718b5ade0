// The instance's edit-controller side: parameter descriptions and conversions, units, view.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "HostCallScope.h"
#include "PlugInstance.h"
#include "PlugViewFactory.h"
#include "Utf16Text.h"
#include "pluginterfaces/gui/iplugview.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr const char* kBypassTitle = "Bypass";
constexpr const char* kOnText = "On";
constexpr const char* kOffText = "Off";

double Clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

} // namespace

const IParam* PlugInstance::ParamById(ParamID id) const {
  return id < static_cast<ParamID>(mPlug->NParams()) ? mPlug->GetParam(static_cast<int>(id)) : nullptr;
}

tresult PLUGIN_API PlugInstance::setComponentState(IBStream* /*state*/) {
  const HostCallScope call(*this);
  return kResultOk; // the component's setState has already restored this very object
}

int32 PLUGIN_API PlugInstance::getParameterCount() { return mPlug->NParams() + 1; }

tresult PLUGIN_API PlugInstance::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  const HostCallScope call(*this);
  if (paramIndex < 0 || paramIndex > mPlug->NParams()) return kInvalidArgument;
  try {
    FillParameterInfo(paramIndex, info);
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

void PlugInstance::FillParameterInfo(int32 paramIndex, ParameterInfo& info) const {
  info = ParameterInfo{};
  if (paramIndex == mPlug->NParams()) {
    info.id = kBypassParamId;
    CopyToString128(kBypassTitle, info.title);
    CopyToString128(kBypassTitle, info.shortTitle);
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.unitId = kRootUnitId;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    return;
  }
  const IParam& param = *mPlug->GetParam(paramIndex);
  info.id = static_cast<ParamID>(paramIndex);
  CopyToString128(param.GetName(), info.title);
  CopyToString128(param.GetName(), info.shortTitle);
  // A value shown as a word carries no unit.
  CopyToString128(param.GetDisplayText(param.Value()) ? "" : param.GetLabel(), info.units);
  info.stepCount = param.NSteps();
  info.defaultNormalizedValue = param.GetDefault(true);
  info.unitId = mUnits.UnitOfParam(paramIndex);
  if (param.GetCanAutomate()) info.flags |= ParameterInfo::kCanAutomate;
  if (param.Type() == IParam::kTypeEnum) info.flags |= ParameterInfo::kIsList;
}

tresult PLUGIN_API PlugInstance::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
  const HostCallScope call(*this);
  if (!string) return kInvalidArgument;
  if (id == kBypassParamId) {
    CopyToString128(valueNormalized > 0.5 ? kOnText : kOffText, string);
    return kResultOk;
  }
  const IParam* param = ParamById(id);
  if (!param) return kInvalidArgument;
  try {
    CopyToString128(param->GetDisplay(param->FromNormalized(Clamp01(valueNormalized))), string);
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
  const HostCallScope call(*this);
  if (!string) return kInvalidArgument;
  std::string text;
  try {
    text = FromUtf16(string);
  } catch (...) {
    return kInternalError;
  }
  if (id == kBypassParamId) {
    if (text == kOnText || text == "1") valueNormalized = 1.0;
    else if (text == kOffText || text == "0") valueNormalized = 0.0;
    else return kResultFalse;
    return kResultOk;
  }
  const IParam* param = ParamById(id);
  if (!param) return kInvalidArgument;
  double value = 0.0;
  if (!param->StringToValue(text.c_str(), &value)) return kResultFalse;
  valueNormalized = param->ToNormalized(value);
  return kResultOk;
}

ParamValue PLUGIN_API PlugInstance::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  const HostCallScope call(*this);
  if (id == kBypassParamId) return valueNormalized > 0.5 ? 1.0 : 0.0;
  const IParam* param = ParamById(id);
  return param ? param->FromNormalized(Clamp01(valueNormalized)) : valueNormalized;
}

ParamValue PLUGIN_API PlugInstance::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  const HostCallScope call(*this);
  if (id == kBypassParamId) return plainValue > 0.5 ? 1.0 : 0.0;
  const IParam* param = ParamById(id);
  if (!param) return Clamp01(plainValue);
  return std::isfinite(plainValue) ? param->ToNormalized(plainValue) : param->GetNormalized();
}

ParamValue PLUGIN_API PlugInstance::getParamNormalized(ParamID id) {
  // Serves nothing: hosts read the values inside their own state restores and inside their answer
  // to restartComponent, where a call back would re-enter them.
  const HostCallScope call(*this);
  if (id == kBypassParamId) return mHostBypass.load() ? 1.0 : 0.0;
  const IParam* param = ParamById(id);
  return param ? param->GetNormalized() : 0.0;
}

tresult PLUGIN_API PlugInstance::setParamNormalized(ParamID id, ParamValue value) {
  // The processor side may receive the same change through process(); here the value and the
  // editor follow the host.
  // Serves nothing: Ardour calls it from inside its preset load, for every value the load changed.
  const HostCallScope call(*this);
  if (!std::isfinite(value)) return kInvalidArgument;
  if (id == kBypassParamId) {
    // A host may bypass through the controller alone: the engine takes it at the next block.
    mHostBypass.store(value > 0.5);
    return kResultOk;
  }
  if (id >= static_cast<ParamID>(mPlug->NParams())) return kInvalidArgument;
  const int idx = static_cast<int>(id);
  IParam* param = mPlug->GetParam(idx);
  param->SetNormalized(value);
  if (!IsMainThread()) return kResultOk;
  try {
    mPlug->OnParameterChange(idx, iplug::kHost, -1);
    mPlug->SendParameterValueToControls(idx, param->GetNormalized(), true);
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::setComponentHandler(IComponentHandler* handler) {
  const HostCallScope call(*this);
  if (handler == mComponentHandler) return kResultOk;
  if (handler) handler->addRef();
  // The old handler's run loop may go with it.
  if (mIdleTimer.GetSource() == IdleTimer::Source::kComponentHandler) mIdleTimer.Stop();
  IComponentHandler* old = nullptr;
  {
    const std::lock_guard lock(mNoticeMutex);
    old = std::exchange(mComponentHandler, handler);
    // Edits belong to the handler whose gestures they continue; restart flags are the
    // instance's and wait for whichever handler is there.
    mPendingEdits.clear();
  }
  if (old) old->release();
  PlaceIdleTimer();
  return kResultOk;
}

IPlugView* PLUGIN_API PlugInstance::createView(FIDString name) {
  const HostCallScope call(*this, HostCallScope::Kind::kServing);
  if (!name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
  try {
    return MakePlugView(*mPlug);
  } catch (...) {
    return nullptr;
  }
}

tresult PLUGIN_API PlugInstance::setKnobMode(KnobMode /*mode*/) { return kResultFalse; }
tresult PLUGIN_API PlugInstance::openHelp(TBool /*onlyCheck*/) { return kResultFalse; }
tresult PLUGIN_API PlugInstance::openAboutBox(TBool /*onlyCheck*/) { return kResultFalse; }

int32 PLUGIN_API PlugInstance::getUnitCount() { return mUnits.NUnits(); }

tresult PLUGIN_API PlugInstance::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  const HostCallScope call(*this);
  if (unitIndex < 0 || unitIndex >= mUnits.NUnits()) return kInvalidArgument;
  info.id = unitIndex; // units are numbered in index order, the root first
  info.parentUnitId = unitIndex == kRootUnitId ? kNoParentUnitId : kRootUnitId;
  try {
    CopyToString128(mUnits.UnitName(unitIndex), info.name);
  } catch (...) {
    return kInternalError;
  }
  info.programListId = kNoProgramListId;
  return kResultOk;
}

int32 PLUGIN_API PlugInstance::getProgramListCount() { return 0; }

tresult PLUGIN_API PlugInstance::getProgramListInfo(int32 /*listIndex*/, ProgramListInfo& /*info*/) {
  return kResultFalse;
}

tresult PLUGIN_API PlugInstance::getProgramName(ProgramListID /*listId*/, int32 /*programIndex*/, String128 /*name*/) {
  return kResultFalse;
}

tresult PLUGIN_API PlugInstance::getProgramInfo(ProgramListID /*listId*/, int32 /*programIndex*/,
                                                Vst::CString /*attributeId*/, String128 /*attributeValue*/) {
  return kResultFalse;
}

tresult PLUGIN_API PlugInstance::hasProgramPitchNames(ProgramListID /*listId*/, int32 /*programIndex*/) {
  return kResultFalse;
}

tresult PLUGIN_API PlugInstance::getProgramPitchName(ProgramListID /*listId*/, int32 /*programIndex*/,
                                                     int16 /*midiPitch*/, String128 /*name*/) {
  return kResultFalse;
}

UnitID PLUGIN_API PlugInstance::getSelectedUnit() {
  const HostCallScope call(*this);
  return mSelectedUnit;
}

tresult PLUGIN_API PlugInstance::selectUnit(UnitID unitId) {
  const HostCallScope call(*this);
  if (unitId < 0 || unitId >= mUnits.NUnits()) return kResultFalse;
  mSelectedUnit = unitId;
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::getUnitByBus(MediaType /*type*/, BusDirection /*dir*/, int32 /*busIndex*/,
                                              int32 /*channel*/, UnitID& /*unitId*/) {
  return kResultFalse;
}

tresult PLUGIN_API PlugInstance::setUnitProgramData(int32 /*listOrUnitId*/, int32 /*programIndex*/,
                                                    IBStream* /*data*/) {
  return kResultFalse;
}

} // namespace iplug::vst3
