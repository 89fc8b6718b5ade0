// ferrolith-probe [BUNDLE]: loads a VST3 bundle through the VST3 interfaces and prints its
// factory, classes, parameters, latency and state size.

#include <iostream>
#include <string>

#include "DefaultBundle.h"
#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ProbeReport.h"
#include "Vst3Module.h"

int main(int argc, char** argv) {
  using namespace ferrolith;
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::cerr << "usage: ferrolith-probe [BUNDLE]\n";
    return 2;
  }
  const std::string bundle = argc == 2 ? argv[1] : host::DefaultBundlePath(FERROLITH_BUILD_BUNDLE);
  std::string error;
  auto module = host::Vst3Module::Load(bundle, error);
  if (!module) {
    std::cerr << "ferrolith-probe: " << error << "\n";
    return 1;
  }
  std::cout << "Bundle: " << module->BinaryPath() << "\n";
  probe::PrintFactory(*module, std::cout);
  probe::PrintClasses(*module, std::cout);
  probe::PrintCompatibility(*module, std::cout);

  Steinberg::PClassInfo2 audioModule;
  if (!module->FindAudioModule(audioModule)) {
    std::cerr << "ferrolith-probe: the factory lists no audio module class\n";
    return 1;
  }
  host::HostApplication hostApp("ferrolith-probe");
  {
    auto plugin = host::HostedPlugin::Create(module->Factory(), audioModule.cid, &hostApp, error);
    if (!plugin) {
      std::cerr << "ferrolith-probe: " << error << "\n";
      return 1;
    }
    probe::PrintParameters(*plugin, std::cout);
    if (plugin->Start(48000.0, 512, 2, false, false))
      std::cout << "Latency: " << plugin->Processor()->getLatencySamples() << " samples (48 kHz, stereo)\n";
    else std::cout << "Latency: the plug-in refused stereo processing at 48 kHz\n";
    probe::PrintState(*plugin, std::cout);
  }
  return 0;
}
