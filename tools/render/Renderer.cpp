#include "Renderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "Utf16Text.h"
#include "Vst3Module.h"

namespace ferrolith::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// The output keeps the input's container with 32-bit float samples, so that levels above full
// scale survive; formats without float samples keep the input's own encoding.
int OutputFormat(const SF_INFO& in) {
  SF_INFO probe = in;
  probe.format = (in.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT;
  return sf_format_check(&probe) ? probe.format : in.format;
}

// Turns each --set into a normalised value through the plug-in's own text reading.
bool ResolveSettings(const host::HostedPlugin& plugin, const RenderOptions& options,
                     host::ParameterChangeList& changes, std::string& error) {
  for (const auto& [title, valueText] : options.settings) {
    ParameterInfo info{};
    if (!plugin.FindParameter(title, info)) {
      error = "no parameter is called \"" + title + "\"";
      return false;
    }
    String128 text{};
    iplug::vst3::CopyToString128(valueText, text);
    ParamValue normalized = 0.0;
    if (plugin.Controller()->getParamValueByString(info.id, text, normalized) != kResultOk) {
      error = "\"" + valueText + "\" is no value of \"" + title + "\"";
      return false;
    }
    plugin.Controller()->setParamNormalized(info.id, normalized);
    changes.Add(info.id, 0, normalized);
  }
  return true;
}

} // namespace

bool Render(const RenderOptions& options, const std::string& bundle, RenderResult& result, std::string& error) {
  SF_INFO inInfo{};
  SndFilePtr in(sf_open(options.input.c_str(), SFM_READ, &inInfo));
  if (!in) {
    error = "cannot read " + options.input + ": " + sf_strerror(nullptr);
    return false;
  }
  if (inInfo.channels != 1 && inInfo.channels != 2) {
    error = "only mono and stereo files can be rendered";
    return false;
  }
  const int channels = inInfo.channels;

  auto module = host::Vst3Module::Load(bundle, error);
  if (!module) return false;
  PClassInfo2 audioModule;
  if (!module->FindAudioModule(audioModule)) {
    error = "the factory lists no audio module class";
    return false;
  }
  host::ManualRunLoop runLoop;
  host::HostApplication hostApp("ferrolith-render", &runLoop);
  auto plugin = host::HostedPlugin::Create(module->Factory(), audioModule.cid, &hostApp, error);
  if (!plugin) return false;
  if (!plugin->Start(inInfo.samplerate, options.blockSize, channels, true, options.offline)) {
    error = "the plug-in refused to process this file's channels and rate";
    return false;
  }
  host::ParameterChangeList changes;
  if (!ResolveSettings(*plugin, options, changes, error)) return false;

  SF_INFO outInfo{};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = channels;
  outInfo.format = OutputFormat(inInfo);
  SndFilePtr out(sf_open(options.output.c_str(), SFM_WRITE, &outInfo));
  if (!out) {
    error = "cannot write " + options.output + ": " + sf_strerror(nullptr);
    return false;
  }

  const auto block = static_cast<size_t>(options.blockSize);
  std::vector<double> interleaved(block * static_cast<size_t>(channels));
  std::vector<std::vector<double>> inBufs(static_cast<size_t>(channels), std::vector<double>(block));
  std::vector<std::vector<double>> outBufs;
  double peak = 0.0;
  for (;;) {
    const sf_count_t got = sf_readf_double(in.get(), interleaved.data(), static_cast<sf_count_t>(block));
    if (got <= 0) break;
    const auto n = static_cast<size_t>(got);
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < inBufs.size(); ++c) inBufs[c][i] = interleaved[i * inBufs.size() + c];
    if (plugin->Process(inBufs, outBufs, static_cast<int>(n), changes.Empty() ? nullptr : &changes) != kResultOk) {
      error = "the plug-in failed to process a block";
      return false;
    }
    changes.Clear();
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < outBufs.size(); ++c) {
        const double v = outBufs[c][i];
        interleaved[i * outBufs.size() + c] = v;
        peak = std::max(peak, std::fabs(v));
      }
    if (sf_writef_double(out.get(), interleaved.data(), got) != got) {
      error = "cannot write " + options.output;
      return false;
    }
    result.frames += got;
    runLoop.Fire(); // the plug-in's main-thread tick, once per block
  }
  result.latencySamples = static_cast<int>(plugin->Processor()->getLatencySamples());
  result.peakDbfs = peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
  plugin->Stop();
  return true;
}

} // namespace ferrolith::render
