/*
 * Builds one hosted instance from the plug-in factory's first class, attaches the session's
 * component handler and restores the given settings as a saved state; a failure at any step leaves
 * `plugin` empty so Ok() is false. Play feeds blocks through process() and collects the left
 * output in `out`, while the destructor stops and detaches before releasing the factory.
 */
#include "HostSession.h"

#include <gtest/gtest.h>

#include "Ferrolith.h"
#include "PlugInstance.h"
#include "PluginFactory.h"

using namespace ferrolith;

namespace pathtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

Settings operator+(Settings a, const Settings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Settings Passing() {
  // Two crossovers plus mix, input and output volume for each of the four stages Clip0 to Clip3:
  // 14 entries.
  Settings s{{"MB co freq 1", 20.0}, {"MB co freq 2", 40.0}};
  for (int stage = 0; stage < 4; ++stage) {
    const std::string group = "Clip" + std::to_string(stage);
    s.push_back({group + " mix", 0.0});
    s.push_back({group + " input volume", 0.0});
    s.push_back({group + " output volume", 0.0});
  }
  return s;
}

HostSession::HostSession(const Settings& settings, Linux::IRunLoop* runLoop)
    : mHostApp("Ferrolith Path Test", runLoop) {
  mFactory = iplug::vst3::PluginFactory::Acquire();
  PClassInfo info;
  // Leaves `plugin` null without recording a failure, so only Ok() reveals it.
  if (mFactory->getClassInfo(0, &info) != kResultOk) return;
  std::string error;
  plugin = ferrolith::host::HostedPlugin::Create(mFactory, info.cid, &mHostApp, error);
  if (!plugin) {
    ADD_FAILURE() << error;
    return;
  }
  plugin->Controller()->setComponentHandler(&handler);
  if (!ferrolith::render::ApplyThroughState(*plugin, settings, error)) {
    ADD_FAILURE() << error;
    plugin.reset();
  }
}

HostSession::~HostSession() {
  // Stops processing and detaches the handler before the instance goes, then releases the factory
  // it came from last.
  if (plugin) {
    plugin->Stop();
    plugin->Controller()->setComponentHandler(nullptr);
    plugin.reset();
  }
  if (mFactory) mFactory->release();
}

ParamID HostSession::Id(const std::string& title) const {
  ParameterInfo info{};
  // A title that is not found records a non-fatal failure and returns the id of a zeroed
  // ParameterInfo.
  EXPECT_TRUE(plugin->FindParameter(title, info)) << title;
  return info.id;
}

ParamValue HostSession::Normalized(const std::string& title, double plain) const {
  return plugin->Controller()->plainParamToNormalized(Id(title), plain);
}

void HostSession::Play(const std::vector<double>& signal, size_t start, int frames, IParameterChanges* changes) {
  // Needs start + frames <= signal.size(); both channels get the same samples.
  const auto from = signal.begin() + static_cast<std::ptrdiff_t>(start);
  const std::vector<std::vector<double>> in(2, std::vector<double>(from, from + frames));
  std::vector<std::vector<double>> result;
  // On failure ASSERT_EQ returns from Play, leaving `out` unchanged.
  ASSERT_EQ(plugin->Process(in, result, frames, changes), kResultOk);
  out.insert(out.end(), result[0].begin(), result[0].end());
}

int HostSession::ReportedLatency() const { return static_cast<int>(plugin->Processor()->getLatencySamples()); }

int HostSession::LatencyNotices() const {
  return handler.Locked([](const ferrolith::host::ComponentHandler& h) {
    int notices = 0;
    for (const int32 flags : h.restartFlags) notices += (flags & kLatencyChanged) != 0 ? 1 : 0;
    return notices;
  });
}

Ferrolith& HostSession::Plug() const {
  return dynamic_cast<Ferrolith&>(static_cast<iplug::vst3::PlugInstance*>(plugin->Component())->Plug());
}

// Returns -1 when the session cannot be made or started.
int LatencyOf(const Settings& settings, int block) {
  HostSession session(settings);
  if (!session.Ok() || !session.Start(block)) return -1;
  return session.ReportedLatency();
}

} // namespace pathtest
