/*
 * Implements the host-facing side of the plug-in base. An editor edit is set first, then reported
 * to the host as beginEdit, performEdit and endEdit, or as a single performEdit while a gesture is
 * open for that parameter. A latency change is stored at once; the host hears of it directly on
 * the main thread, and otherwise through an atomic flag that OnTimer clears and sends.
 * NormalizedValues and ChangedSince bracket the plug-in's own changes, so InformHostOfParamChanges
 * reports only the parameters that moved.
 */
#include "IPlugVST3.h"

#include <algorithm>

namespace iplug {

IPlugVST3::IPlugVST3(const InstanceInfo& /*info*/, const Config& config) : IPluginBase(config) {
  StoreLatency(config.latency);
}

void IPlugVST3::SetParameterValue(int paramIdx, double normalizedValue) {
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  // The host is sent the value read back after snapping and clamping, not the raw argument.
  param->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, param->GetNormalized());
  OnParameterChange(paramIdx, kUI, -1);
}

bool IPlugVST3::InGesture(int paramIdx) const {
  return std::find(mGestures.begin(), mGestures.end(), paramIdx) != mGestures.end();
}

void IPlugVST3::BeginParameterGestureFromUI(int paramIdx) {
  // A second begin for a parameter that is already open is ignored, so the host hears one
  // beginEdit per gesture. Off the main thread, nothing opens.
  if (!GetParam(paramIdx) || InGesture(paramIdx) || !mHost || !mHost->IsMainThread()) return;
  mGestures.push_back(paramIdx);
  mHost->BeginInformHostOfParamChange(paramIdx);
}

void IPlugVST3::EndParameterGestureFromUI(int paramIdx) {
  const auto it = std::find(mGestures.begin(), mGestures.end(), paramIdx);
  // An end with no matching open gesture does nothing.
  if (it == mGestures.end()) return;
  mGestures.erase(it);
  if (mHost) mHost->EndInformHostOfParamChange(paramIdx);
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
  // Off the main thread the change is dropped, not queued.
  if (!mHost || !mHost->IsMainThread()) return;
  if (InGesture(paramIdx)) {
    mHost->InformHostOfParamChange(paramIdx, normalizedValue);
    return;
  }
  mHost->BeginInformHostOfParamChange(paramIdx);
  mHost->InformHostOfParamChange(paramIdx, normalizedValue);
  mHost->EndInformHostOfParamChange(paramIdx);
}

void IPlugVST3::SetLatency(int samples) {
  StoreLatency(samples);
  if (mHost && mHost->IsMainThread()) {
    // Clearing the flag folds any report queued earlier from another thread into this direct one.
    mLatencyReportPending.store(false, std::memory_order_relaxed);
    mHost->InformHostOfLatencyChange();
  } else {
    // The release store pairs with the acquire exchange in OnTimer, so the sender sees the latency
    // stored just before.
    mLatencyReportPending.store(true, std::memory_order_release);
  }
}

void IPlugVST3::StoreLatencyForHost(int samples) {
  StoreLatency(samples);
  mLatencyReportPending.store(true, std::memory_order_release);
}

void IPlugVST3::OnAllParametersChanged(int source) {
  for (int i = 0; i < NParams(); ++i) OnParameterChange(i, source, -1);
}

std::vector<double> IPlugVST3::NormalizedValues() const {
  std::vector<double> values(static_cast<size_t>(NParams()));
  for (int i = 0; i < NParams(); ++i) values[static_cast<size_t>(i)] = GetParam(i)->GetNormalized();
  return values;
}

std::vector<int> IPlugVST3::ChangedSince(const std::vector<double>& before) const {
  std::vector<int> changed;
  for (int i = 0; i < NParams(); ++i) {
    const auto at = static_cast<size_t>(i);
    // A NaN never equals: a value unknown before counts as changed.
    if (at >= before.size() || !(GetParam(i)->GetNormalized() == before[at])) changed.push_back(i);
  }
  return changed;
}

void IPlugVST3::InformHostOfParamChanges(const std::vector<int>& paramIdxs) {
  if (paramIdxs.empty() || !mHost || !mHost->IsMainThread()) return;
  for (const int paramIdx : paramIdxs)
    if (const IParam* param = GetParam(paramIdx)) InformHostOfParamChange(paramIdx, param->GetNormalized());
  // Hosts that keep no copy of their own from the edits still show the new values.
  mHost->InformHostOfParameterValuesChange();
}

void IPlugVST3::OnTimer() {
  // The exchange reads and clears the flag in one step, so each pending report is sent only once.
  if (mHost && mLatencyReportPending.exchange(false, std::memory_order_acquire)) mHost->InformHostOfLatencyChange();
  OnIdleUpdate();
}

} // namespace iplug
