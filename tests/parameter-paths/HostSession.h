#pragma once
// One Ferrolith instance driven through the VST3 interfaces by a host that offers no run loop
// (or, when given one, a run loop the test fires): created from the plug-in's factory, given a component handler, set up by a saved state,
// started and played block by block. The plug-in object itself is reachable for the editor's
// own path.

#include <memory>
#include <string>
#include <vector>

#include "ComponentHandler.h"
#include "HostApplication.h"
#include "HostedPlugin.h"
#include "StateSettings.h"

namespace ferrolith {
class Ferrolith;
} // namespace ferrolith

namespace pathtest {

using ferrolith::render::PlainSetting;
using Settings = std::vector<PlainSetting>;

constexpr double kRate = 48000.0;

Settings operator+(Settings a, const Settings& b);

// Every stage passes the signal (dry mix); low crossovers keep the IIR split's all-pass from
// moving an impulse's peak.
Settings Passing();

class HostSession {
public:
  // An initialised instance with `settings` restored as a saved state; check Ok().
  explicit HostSession(const Settings& settings, Steinberg::Linux::IRunLoop* runLoop = nullptr);
  ~HostSession();
  bool Ok() const { return plugin != nullptr; }

  bool Start(int block, bool offline = false) { return plugin->Start(kRate, block, 2, true, offline); }
  void Stop() { plugin->Stop(); }

  Steinberg::Vst::ParamID Id(const std::string& title) const;
  Steinberg::Vst::ParamValue Normalized(const std::string& title, double plain) const;
  // Processes one block of `signal` from `start` on both channels and appends the left output.
  void Play(const std::vector<double>& signal, size_t start, int frames,
            Steinberg::Vst::IParameterChanges* changes = nullptr);
  int ReportedLatency() const;
  // How many kLatencyChanged notices the host has received.
  int LatencyNotices() const;
  ferrolith::Ferrolith& Plug() const;

  std::unique_ptr<ferrolith::host::HostedPlugin> plugin;
  ferrolith::host::ComponentHandler handler;
  std::vector<double> out;

private:
  ferrolith::host::HostApplication mHostApp;
  Steinberg::IPluginFactory* mFactory = nullptr;
};

// The latency an instance reports once started with `settings` at `block`.
int LatencyOf(const Settings& settings, int block);

} // namespace pathtest
