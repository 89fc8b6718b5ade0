#pragma once
// One plug-in instance loaded from a bundle and prepared the way the render options ask: the
// factory preset applied before processing starts, then the --set values as automation in the
// first block. Each processed block is followed by one tick of the plug-in's main-thread timer.

#include <memory>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "RenderOptions.h"
#include "Vst3Module.h"

namespace ferrolith::render {

class RenderSession {
public:
  // Null with `error` set when the bundle, the preset, a setting or the processing set-up fails.
  static std::unique_ptr<RenderSession> Open(const RenderOptions& options, const std::string& bundle, double sampleRate,
                                             int channels, std::string& error);
  ~RenderSession();
  RenderSession(const RenderSession&) = delete;
  RenderSession& operator=(const RenderSession&) = delete;

  // Processes `frames` frames of `in` into `out`; false when the plug-in reports a failure.
  bool Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int frames);
  int LatencySamples() const;
  // Seconds spent inside the plug-in's process calls alone.
  double ProcessSeconds() const;

private:
  RenderSession() = default;

  std::unique_ptr<host::Vst3Module> mModule;
  host::ManualRunLoop mRunLoop;
  host::HostApplication mHostApp{"ferrolith-render", &mRunLoop};
  std::unique_ptr<host::HostedPlugin> mPlugin;
  host::ParameterChangeList mChanges;
};

} // namespace ferrolith::render
