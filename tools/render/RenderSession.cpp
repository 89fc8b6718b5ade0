#include "RenderSession.h"

#include "FactorySetting.h"
#include "StateSettings.h"

namespace ferrolith::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The factory preset's values by parameter title, applied as a restored state.
bool ApplyPreset(const host::HostedPlugin& plugin, const std::string& name, std::string& error) {
  std::vector<std::pair<int, double>> values;
  if (!FindFactoryPreset(name, values, error)) return false;
  const auto params = plugin.Parameters();
  std::vector<PlainSetting> settings;
  for (const auto& [index, value] : values) {
    if (index < 0 || static_cast<size_t>(index) >= params.size()) {
      error = "the preset names a parameter the plug-in does not have";
      return false;
    }
    settings.push_back({host::ToUtf8(params[static_cast<size_t>(index)].title), value});
  }
  return settings.empty() || ApplyThroughState(plugin, settings, error);
}

// Reads each --set through the plug-in's own text reading. The values are applied as a restored
// state before processing starts, so the render begins at them and also reaches the parameters
// a host may not automate; a plug-in whose state cannot be edited that way gets them as
// parameter changes with the first block.
bool ResolveSettings(const host::HostedPlugin& plugin, const RenderOptions& options, std::vector<PlainSetting>& plain,
                     host::ParameterChangeList& changes, std::string& error) {
  for (const auto& [title, valueText] : options.settings) {
    ParameterInfo info{};
    ParamValue normalized = 0.0;
    if (!plugin.ReadValue(title, valueText, info, normalized, error)) return false;
    plain.push_back({title, plugin.Controller()->normalizedParamToPlain(info.id, normalized)});
    changes.Add(info.id, 0, normalized);
  }
  return true;
}

} // namespace

std::unique_ptr<RenderSession> RenderSession::Open(const RenderOptions& options, const std::string& bundle,
                                                   double sampleRate, int channels, std::string& error) {
  std::unique_ptr<RenderSession> session(new RenderSession);
  session->mModule = host::Vst3Module::Load(bundle, error);
  if (!session->mModule) return nullptr;
  PClassInfo2 audioModule;
  if (!session->mModule->FindAudioModule(audioModule)) {
    error = "the factory lists no audio module class";
    return nullptr;
  }
  session->mPlugin =
      host::HostedPlugin::Create(session->mModule->Factory(), audioModule.cid, &session->mHostApp, error);
  if (!session->mPlugin) return nullptr;
  if (!options.preset.empty() && !ApplyPreset(*session->mPlugin, options.preset, error)) return nullptr;
  std::vector<PlainSetting> plain;
  host::ParameterChangeList changes;
  if (!ResolveSettings(*session->mPlugin, options, plain, changes, error)) return nullptr;
  std::string stateError;
  const bool appliedThroughState = plain.empty() || ApplyThroughState(*session->mPlugin, plain, stateError);
  if (!session->mPlugin->Start(sampleRate, options.blockSize, channels, true, options.offline)) {
    error = "the plug-in refused to process these channels and this rate";
    return nullptr;
  }
  if (!appliedThroughState) {
    for (const auto& [title, value] : plain) {
      ParameterInfo info{};
      session->mPlugin->FindParameter(title, info);
      const ParamValue normalized = session->mPlugin->Controller()->plainParamToNormalized(info.id, value);
      session->mPlugin->Controller()->setParamNormalized(info.id, normalized);
      session->mChanges.Add(info.id, 0, normalized);
    }
  }
  return session;
}

RenderSession::~RenderSession() {
  if (mPlugin) mPlugin->Stop();
  mPlugin.reset(); // before the module that holds its code
}

bool RenderSession::Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                            int frames) {
  const tresult result = mPlugin->Process(in, out, frames, mChanges.Empty() ? nullptr : &mChanges);
  mChanges.Clear();
  mRunLoop.Fire(); // the plug-in's main-thread tick, once per block
  return result == kResultOk;
}

double RenderSession::ProcessSeconds() const { return mPlugin->ProcessSeconds(); }

int RenderSession::LatencySamples() const { return static_cast<int>(mPlugin->Processor()->getLatencySamples()); }

} // namespace ferrolith::render
