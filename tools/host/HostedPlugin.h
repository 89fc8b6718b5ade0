#pragma once
// One plug-in instance driven through the VST3 interfaces the way a host drives it: created
// from a factory, initialised with a host context, set up, processed, stored and restored.
// The plug-in must serve component and controller from one object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace ferrolith::host {

class HostedPlugin {
public:
  // Creates and initialises the class `cid`. Null with `error` set on failure.
  static std::unique_ptr<HostedPlugin> Create(Steinberg::IPluginFactory* factory, const Steinberg::TUID cid,
                                              Steinberg::FUnknown* hostContext, std::string& error);
  ~HostedPlugin();
  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }

  // Proposes `channels` in and out, sets up processing and activates. False on any refusal.
  bool Start(double sampleRate, int maxBlock, int channels, bool use64Bit, bool offline);
  void Stop();
  // The steps of Start one at a time, for hosts that set up again between stopping and starting:
  // SetUp while stopped (the buses as they are), then Resume.
  bool SetUp(double sampleRate, int maxBlock, bool offline);
  bool Resume();

  // Processes `nFrames` frames (channels of `in` and `out` as given; `out` is resized to
  // `in`'s shape). Zero frames make a parameter flush.
  Steinberg::tresult Process(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
                             int nFrames, Steinberg::Vst::IParameterChanges* changes = nullptr,
                             Steinberg::Vst::ProcessContext* context = nullptr);
  Steinberg::tresult Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                             int nFrames, Steinberg::Vst::IParameterChanges* changes = nullptr,
                             Steinberg::Vst::ProcessContext* context = nullptr);

  // Seconds spent inside the processor's process calls so far, and nowhere else.
  double ProcessSeconds() const { return mProcessSeconds; }

  // The component's state; false when the plug-in refuses.
  bool GetState(std::vector<uint8_t>& bytes) const;
  Steinberg::tresult SetState(const std::vector<uint8_t>& bytes) const;

  std::vector<Steinberg::Vst::ParameterInfo> Parameters() const;
  // The parameter whose title is `title`; false when there is none.
  bool FindParameter(const std::string& title, Steinberg::Vst::ParameterInfo& info) const;
  std::string ValueText(Steinberg::Vst::ParamID id, double normalized) const;
  // Reads `valueText` for the parameter titled `title` through the plug-in's own text reading
  // (plain units or a display text). False with `error` set when either is unknown.
  bool ReadValue(const std::string& title, const std::string& valueText, Steinberg::Vst::ParameterInfo& info,
                 Steinberg::Vst::ParamValue& normalized, std::string& error) const;

private:
  HostedPlugin() = default;
  template <typename Sample>
  Steinberg::tresult ProcessAny(const std::vector<std::vector<Sample>>& in, std::vector<std::vector<Sample>>& out,
                                int nFrames, Steinberg::Vst::IParameterChanges* changes,
                                Steinberg::Vst::ProcessContext* context);

  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  bool mInitialized = false;
  bool mActive = false;
  bool mUse64Bit = false;
  bool mOffline = false;
  bool mOfflineSetUp = false; // the mode the last setupProcessing asked for, until Resume
  double mProcessSeconds = 0.0;
};

// UTF-16 text of the VST3 interfaces as UTF-8.
std::string ToUtf8(const Steinberg::Vst::TChar* text);

} // namespace ferrolith::host
