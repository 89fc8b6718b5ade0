#pragma once
// The plug-in base the product class derives from: parameters and presets, editor delegate,
// processor, and the requests it hands to the host through the format binding.
//
// The plug-in asks the host on the main thread only; the binding calls the host outside the
// host's own calls into the plug-in. What the audio thread finds (a latency change) is recorded
// in an atomic request that the binding sends: at the 20 ms idle tick on the host's run loop,
// or where none ticks from its notifier thread.

#include <atomic>
#include <vector>

#include "IEditorDelegate.h"
#include "IHostConnection.h"
#include "IPlugProcessor.h"
#include "IPluginBase.h"

namespace iplug {

class IPlugVST3 : public IPluginBase, public IEditorDelegate, public IPlugProcessor {
public:
  static constexpr int kIdleIntervalMs = 20;

  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override = default;

  // The 20 ms main-thread tick.
  virtual void OnIdleUpdate() {}

  // Sets a parameter from the plug-in's own side (editor gestures, commands): informs the
  // host and runs OnParameterChange with kUI. Main thread.
  void SetParameterValue(int paramIdx, double normalizedValue);
  // Informs the host of a value already set (main thread).
  void InformHostOfParamChange(int paramIdx, double normalizedValue);

  // The editor's parameter access.
  IParam* GetParamFromUI(int paramIdx) override { return GetParam(paramIdx); }
  void SetParameterFromUI(int paramIdx, double normalizedValue) override {
    SetParameterValue(paramIdx, normalizedValue);
  }
  // While a gesture is open the host hears one beginEdit, a performEdit per change and one
  // endEdit, instead of a whole edit per change.
  void BeginParameterGestureFromUI(int paramIdx) override;
  void EndParameterGestureFromUI(int paramIdx) override;

  // Tells the host the latency when it changed. Off the main thread the report waits for the
  // binding's next sending (idle tick or notifier).
  void SetLatency(int samples);
  // Stores the latency the host reads and leaves asking the host to re-read it to the binding's
  // next sending, on any thread: for code that must not call into the host (inside process()).
  void StoreLatencyForHost(int samples);

  // Runs OnParameterChange for every parameter in index order: after a state the host restored,
  // whose values the host reads back itself.
  void OnAllParametersChanged(int source);
  // The normalised values of every parameter, in index order.
  std::vector<double> NormalizedValues() const;
  // The parameters whose normalised values differ from `before` (NormalizedValues() taken before
  // the plug-in changed its own parameters: a preset, a reset, a file), for
  // InformHostOfParamChanges: a host that did not hear would replay its stale values.
  std::vector<int> ChangedSince(const std::vector<double>& before) const;
  // Tells the host the present value of each listed parameter, each as an edit of its own,
  // then asks it to re-read every value (main thread).
  void InformHostOfParamChanges(const std::vector<int>& paramIdxs);

  // Format binding side.
  void SetHostConnection(IHostConnection* connection) { mHost = connection; }
  IHostConnection* GetHostConnection() const { return mHost; }
  // Whether the caller runs on the host's main thread; without a host connection every caller
  // counts as the main thread.
  bool IsMainThread() const { return !mHost || mHost->IsMainThread(); }
  // Called by the binding on every main-thread tick: serves pending host requests, then idle.
  void OnTimer();
  // Whether a latency report waited; it no longer does (the binding tells the host). Any thread.
  bool TakeLatencyReport() { return mLatencyReportPending.exchange(false, std::memory_order_acquire); }
  bool LatencyReportWaits() const { return mLatencyReportPending.load(std::memory_order_relaxed); }

private:
  bool InGesture(int paramIdx) const;

  IHostConnection* mHost = nullptr;
  std::vector<int> mGestures; // parameters whose gesture is open (main thread)
  std::atomic<bool> mLatencyReportPending{false};
};

} // namespace iplug
