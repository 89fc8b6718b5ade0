// ferrolith-teardown: how long a host waits when it removes an instance that plays, through the
// VST3 interfaces in the usual order: its audio thread stops calling process(), then its main
// thread calls setProcessing(false), setActive(false), terminate and release.
//
//   ferrolith-teardown [--runs N] [--spread S] [--block B] [--unpaced] [--set NAME=VALUE ...]
//       [--change NAME=VALUE] [--bundle PATH]
//
// Each run makes an instance with the settings restored as a saved state, sets it up and
// activates it (48 kHz stereo, 64-bit samples, white noise at -6 dBFS), and plays it on an
// audio thread at real-time pace (or unpaced) while the main thread gives the instance its
// idle ticks. After 0.5 s the change arrives as automation in a block (say the linear-phase
// split switched on, or another factor), and run r of N (from 0) removes the instance r/N x S
// seconds (default 1 s) after that block: within whatever the change has the instance build
// then, or after it. Prints each run's stop (setProcessing(false) and setActive(false)) and
// removal (terminate and release) in milliseconds, then the longest and the mean of the whole.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DefaultBundle.h"
#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "StateSettings.h"
#include "Vst3Module.h"

namespace {

using namespace ferrolith;
using Clock = std::chrono::steady_clock;
constexpr double kRate = 48000.0;
constexpr double kChangeAfterSeconds = 0.5;

struct Options {
  int runs = 10;
  double spread = 1.0;
  int block = 512;
  bool paced = true;
  std::vector<std::pair<std::string, std::string>> settings;
  std::pair<std::string, std::string> change;
  std::string bundle;
};

constexpr const char* kUsage = "usage: ferrolith-teardown [--runs N] [--spread S] [--block B] [--unpaced]\n"
                               "           [--set NAME=VALUE ...] [--change NAME=VALUE] [--bundle PATH]\n";

bool SplitSetting(const std::string& text, std::pair<std::string, std::string>& setting) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  setting = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::pair<std::string, std::string> setting;
    if (arg == "--unpaced") options.paced = false;
    else if (i + 1 >= argc) return false;
    else if (arg == "--runs") options.runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--spread") options.spread = std::max(0.0, std::atof(argv[++i]));
    else if (arg == "--block") options.block = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--bundle") options.bundle = argv[++i];
    else if (arg == "--set" && SplitSetting(argv[++i], setting)) options.settings.push_back(setting);
    else if (arg == "--change" && SplitSetting(argv[++i], options.change)) continue;
    else return false;
  }
  return true;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<std::vector<double>> Noise(int frames) {
  std::vector<std::vector<double>> in(2, std::vector<double>(static_cast<size_t>(frames)));
  uint32_t state = 12345;
  for (auto& channel : in)
    for (double& x : channel) {
      state = state * 1664525u + 1013904223u;
      x = 0.5 * (static_cast<double>(state) / 2147483648.0 - 1.0);
    }
  return in;
}

struct Host {
  std::unique_ptr<host::Vst3Module> module;
  host::ManualRunLoop runLoop;
  host::HostApplication app{"ferrolith-teardown", &runLoop};
};

// An instance made, given the options' settings and started; null with `error` set otherwise.
std::unique_ptr<host::HostedPlugin> Started(Host& host, const Options& options, std::string& error) {
  Steinberg::PClassInfo2 audioModule;
  if (!host.module->FindAudioModule(audioModule)) {
    error = "the factory lists no audio module class";
    return nullptr;
  }
  auto plugin = host::HostedPlugin::Create(host.module->Factory(), audioModule.cid, &host.app, error);
  if (!plugin) return nullptr;
  std::vector<render::PlainSetting> plain;
  for (const auto& [title, text] : options.settings) {
    Steinberg::Vst::ParameterInfo info{};
    Steinberg::Vst::ParamValue normalized = 0.0;
    if (!plugin->ReadValue(title, text, info, normalized, error)) return nullptr;
    plain.push_back({title, plugin->Controller()->normalizedParamToPlain(info.id, normalized)});
  }
  if (!plain.empty() && !render::ApplyThroughState(*plugin, plain, error)) return nullptr;
  if (!plugin->Start(kRate, options.block, 2, true, false)) {
    error = "the plug-in refused to start";
    return nullptr;
  }
  return plugin;
}

struct Removal {
  double stop = 0.0;   // setProcessing(false) and setActive(false)
  double remove = 0.0; // terminate and release
};

// One run: plays, makes the change, and removes the instance `delay` after the change's block.
bool Run(Host& host, const Options& options, double delay, Removal& removal, std::string& error) {
  auto plugin = Started(host, options, error);
  if (!plugin) return false;
  Steinberg::Vst::ParameterInfo info{};
  Steinberg::Vst::ParamValue normalized = 0.0;
  const bool changes = !options.change.first.empty();
  if (changes && !plugin->ReadValue(options.change.first, options.change.second, info, normalized, error)) return false;
  const auto input = Noise(options.block);
  const long changeAt = static_cast<long>(kChangeAfterSeconds * kRate / options.block);
  std::atomic<bool> playing{true};
  std::atomic<bool> changed{false};
  std::atomic<Clock::rep> changedAt{0};
  std::thread audio([&] {
    std::vector<std::vector<double>> out;
    host::ParameterChangeList list;
    const auto period = std::chrono::duration<double>(options.block / kRate);
    const auto start = Clock::now();
    for (long b = 0; playing.load(); ++b) {
      if (options.paced) std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * b));
      list.Clear();
      if (b == changeAt && changes) list.Add(info.id, 0, normalized);
      if (b == changeAt) {
        changedAt.store(Clock::now().time_since_epoch().count());
        changed.store(true);
      }
      plugin->Process(input, out, options.block, list.Empty() ? nullptr : &list);
    }
  });
  if (changes) plugin->Controller()->setParamNormalized(info.id, normalized); // as the host shows it
  while (!changed.load()) {
    host.runLoop.Fire();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto removeAt = Clock::time_point(Clock::duration(changedAt.load())) +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
  while (Clock::now() < removeAt) {
    host.runLoop.Fire();
    std::this_thread::sleep_until(std::min(removeAt, Clock::now() + std::chrono::milliseconds(20)));
  }
  playing.store(false);
  audio.join();
  const auto start = Clock::now();
  plugin->Stop();
  const auto stopped = Clock::now();
  plugin.reset();
  removal.stop = Milliseconds(stopped - start);
  removal.remove = Milliseconds(Clock::now() - stopped);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string bundle = options.bundle.empty() ? host::DefaultBundlePath(FERROLITH_BUILD_BUNDLE) : options.bundle;
  Host host;
  std::string error;
  host.module = host::Vst3Module::Load(bundle, error);
  if (!host.module) {
    std::cerr << "ferrolith-teardown: " << error << "\n";
    return 1;
  }
  double longest = 0.0;
  double sum = 0.0;
  std::printf("block %d, %s; stop + removal (ms) at each delay after the change:\n", options.block,
              options.paced ? "real-time pace" : "unpaced");
  for (int r = 0; r < options.runs; ++r) {
    const double delay = options.spread * r / options.runs;
    Removal removal;
    if (!Run(host, options, delay, removal, error)) {
      std::cerr << "ferrolith-teardown: " << error << "\n";
      return 1;
    }
    const double total = removal.stop + removal.remove;
    longest = std::max(longest, total);
    sum += total;
    std::printf("  %4.0f ms: %.1f + %.1f = %.1f\n", 1000.0 * delay, removal.stop, removal.remove, total);
  }
  std::printf("longest %.1f ms, mean %.1f ms over %d runs\n", longest, sum / options.runs, options.runs);
  return 0;
}
