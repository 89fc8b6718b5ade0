// ferrolith-memory: what instances of the plug-in hold and how long its slowest calls take, through
// the VST3 interfaces as a host drives them (48 kHz stereo, 64-bit samples, white noise at -6 dBFS).
//
//   ferrolith-memory memory [--instances N] [--seconds S] [--block B] [--set NAME=VALUE ...]
//     N instances (default 8), each set up with the settings restored as a saved state and fed S
//     seconds of audio (default 60) on a thread of its own, as a host's tracks are; prints the
//     resident memory of the process before the first instance and with all of them alive, and
//     the growth per instance; and the threads of the process (/proc/self/task) before the first
//     instance, with all of them set up, and once all have played (the tracks' own threads ended).
//   ferrolith-memory setup [--block B] [--set ...]
//     one instance: how long setupProcessing, activation and the first block take.
//   ferrolith-memory pages [--seconds S] [--block B] [--set ...] [--paced]
//     one instance fed S seconds of audio (default 150), as fast as it takes the blocks unless
//     --paced (real-time pace); prints the minor page faults taken on the audio thread inside
//     process() after the first block (getrusage(RUSAGE_THREAD) around each call: fresh pages made
//     resident there) and, for the first ten blocks that took any, when (seconds of audio) and
//     how many. The host's transport plays, so that the score meters integrate: what
//     a long stream makes resident as it goes, such as their histories, shows here, while the
//     instance's own threads serve it as in a host.
//   ferrolith-memory switch [--block B] [--set ...] (--change NAME=VALUE | --new-block B2) [--unpaced]
//     one instance fed blocks at real-time pace (unless --unpaced) for 2 s, then the change as
//     automation in a block (or the host stops, sets processing up for blocks of B2 and starts
//     again), then 3 s more; prints the longest process() call before and after the change,
//     and the block after the change whose latency report moved, with the time from the
//     change's block to the end of that block (switching the linear-phase crossover on at
//     real-time pace: how long building it took, to within a block, unless the 0.5 s bound came
//     first). Then the minor page faults taken on the audio thread inside process() (fresh pages
//     made resident there): in the first block, in the second before the change and from the
//     change on (getrusage(RUSAGE_THREAD) around each call); and the process's resident memory
//     just before the change and the most it reached after it, sampled at every block (what a
//     change holds meanwhile, such as a second set of linear-phase kernels).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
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

struct Options {
  std::string mode;
  int instances = 8;
  double seconds = -1.0; // the mode's own default
  int block = 512;
  int newBlock = 0; // switch: set up again for this block size instead of a change
  bool paced = true;
  std::vector<std::pair<std::string, std::string>> settings;
  std::pair<std::string, std::string> change;
  std::string bundle;
};

constexpr const char* kUsage =
    "usage: ferrolith-memory memory [--instances N] [--seconds S] [--block B] [--set NAME=VALUE ...]\n"
    "       ferrolith-memory setup [--block B] [--set NAME=VALUE ...]\n"
    "       ferrolith-memory pages [--seconds S] [--block B] [--set NAME=VALUE ...] [--paced]\n"
    "       ferrolith-memory switch [--block B] [--set NAME=VALUE ...] (--change NAME=VALUE | --new-block B2)\n"
    "                               [--unpaced]\n"
    "  every form also takes --bundle PATH\n";

bool SplitSetting(const std::string& text, std::pair<std::string, std::string>& setting) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  setting = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 2) return false;
  options.mode = argv[1];
  if (options.mode != "memory" && options.mode != "setup" && options.mode != "pages" && options.mode != "switch")
    return false;
  options.paced = options.mode != "pages";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    std::pair<std::string, std::string> setting;
    if (arg == "--unpaced") options.paced = false;
    else if (arg == "--paced") options.paced = true;
    else if (!hasValue) return false;
    else if (arg == "--instances") options.instances = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--seconds") options.seconds = std::max(0.0, std::atof(argv[++i]));
    else if (arg == "--block") options.block = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--new-block") options.newBlock = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--bundle") options.bundle = argv[++i];
    else if (arg == "--set" && SplitSetting(argv[++i], setting)) options.settings.push_back(setting);
    else if (arg == "--change" && SplitSetting(argv[++i], options.change)) continue;
    else return false;
  }
  if (options.seconds < 0.0) options.seconds = options.mode == "pages" ? 150.0 : 60.0;
  return options.mode != "switch" || !options.change.first.empty() || options.newBlock > 0;
}

double ResidentMiB() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Every thread of the process: the host's, the plug-in's and its libraries'.
long ProcessThreads() {
  std::error_code error;
  const std::filesystem::directory_iterator tasks("/proc/self/task", error);
  return error ? -1 : std::distance(begin(tasks), end(tasks));
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Minor page faults the calling thread has taken so far: each is a fresh page made resident.
long ThreadMinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// White noise at -6 dBFS, the same for every instance.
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

class Session {
public:
  Session(host::Vst3Module& module, host::HostApplication& hostApp, std::string& error) {
    Steinberg::PClassInfo2 audioModule;
    if (!module.FindAudioModule(audioModule)) {
      error = "the factory lists no audio module class";
      return;
    }
    mPlugin = host::HostedPlugin::Create(module.Factory(), audioModule.cid, &hostApp, error);
  }
  ~Session() {
    if (mPlugin) mPlugin->Stop();
  }
  explicit operator bool() const { return mPlugin != nullptr; }
  host::HostedPlugin& Plugin() { return *mPlugin; }

  // The settings restored as a saved state, before processing starts.
  bool Apply(const std::vector<std::pair<std::string, std::string>>& settings, std::string& error) {
    std::vector<render::PlainSetting> plain;
    for (const auto& [title, text] : settings) {
      Steinberg::Vst::ParameterInfo info{};
      Steinberg::Vst::ParamValue normalized = 0.0;
      if (!mPlugin->ReadValue(title, text, info, normalized, error)) return false;
      plain.push_back({title, mPlugin->Controller()->normalizedParamToPlain(info.id, normalized)});
    }
    return plain.empty() || render::ApplyThroughState(*mPlugin, plain, error);
  }

private:
  std::unique_ptr<host::HostedPlugin> mPlugin;
};

// Whether the session's plug-in came up and took the options' settings; says why not (error
// holds what the session's making found).
bool Ready(Session& session, const Options& options, std::string& error) {
  if (session && session.Apply(options.settings, error)) return true;
  std::cerr << "ferrolith-memory: " << error << "\n";
  return false;
}

// Sets processing up and activates it for the options' block size, as a host does; says so when
// the plug-in refuses.
bool Started(host::HostedPlugin& plugin, const Options& options) {
  if (plugin.Start(kRate, options.block, 2, true, false)) return true;
  std::cerr << "ferrolith-memory: the plug-in refused to start\n";
  return false;
}

struct Host {
  std::unique_ptr<host::Vst3Module> module;
  host::ManualRunLoop runLoop;
  host::HostApplication app{"ferrolith-memory", &runLoop};
};

int Memory(Host& host, const Options& options) {
  const double before = ResidentMiB();
  const long threadsBefore = ProcessThreads();
  std::vector<std::unique_ptr<Session>> sessions;
  std::string error;
  for (int i = 0; i < options.instances; ++i) {
    auto session = std::make_unique<Session>(*host.module, host.app, error);
    if (!*session || !session->Apply(options.settings, error) ||
        !session->Plugin().Start(kRate, options.block, 2, true, false)) {
      std::cerr << "ferrolith-memory: " << (error.empty() ? "the plug-in refused to start" : error) << "\n";
      return 1;
    }
    sessions.push_back(std::move(session));
  }
  const long threadsSetUp = ProcessThreads();
  const auto input = Noise(options.block);
  const long blocks = std::lround(options.seconds * kRate / options.block);
  std::atomic<int> running{options.instances};
  std::vector<std::thread> tracks;
  for (auto& session : sessions) {
    tracks.emplace_back([&, plugin = &session->Plugin()] {
      std::vector<std::vector<double>> out;
      for (long b = 0; b < blocks; ++b) plugin->Process(input, out, options.block);
      running.fetch_sub(1);
    });
  }
  // The instances' main-thread tick, as a host's run loop gives it.
  while (running.load() > 0) {
    host.runLoop.Fire();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto& track : tracks) track.join();
  host.runLoop.Fire();
  const double after = ResidentMiB();
  const long threadsPlayed = ProcessThreads();
  std::printf("instances %d, block %d, %.0f s of audio each\n", options.instances, options.block, options.seconds);
  std::printf("resident before %.1f MiB, with the instances %.1f MiB, per instance %.2f MiB\n", before, after,
              (after - before) / options.instances);
  std::printf("threads before %ld, with the instances set up %ld, after they played %ld\n", threadsBefore, threadsSetUp,
              threadsPlayed);
  return 0;
}

int Setup(Host& host, const Options& options) {
  std::string error;
  Session session(*host.module, host.app, error);
  if (!Ready(session, options, error)) return 1;
  const auto start = Clock::now();
  if (!Started(session.Plugin(), options)) return 1;
  const auto started = Clock::now();
  const auto input = Noise(options.block);
  std::vector<std::vector<double>> out;
  session.Plugin().Process(input, out, options.block);
  const auto processed = Clock::now();
  std::printf("block %d: set-up and activation %.1f ms, first block %.1f ms\n", options.block,
              Milliseconds(started - start), Milliseconds(processed - started));
  return 0;
}

int Pages(Host& host, const Options& options) {
  std::string error;
  Session session(*host.module, host.app, error);
  if (!Ready(session, options, error)) return 1;
  auto& plugin = session.Plugin();
  if (!Started(plugin, options)) return 1;
  const auto input = Noise(options.block);
  std::vector<std::vector<double>> out;
  const long blocks = std::lround(options.seconds * kRate / options.block);
  const auto period = std::chrono::duration<double>(options.block / kRate);
  Steinberg::Vst::ProcessContext transport{};
  transport.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid;
  transport.tempo = 120.0;
  transport.sampleRate = kRate;
  const auto start = Clock::now();
  long faults = 0;
  long faultingBlocks = 0;
  std::vector<std::pair<long, long>> faulting; // block, faults: the first ten
  for (long b = 0; b < blocks; ++b) {
    if (options.paced) std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * b));
    const long before = ThreadMinorFaults();
    plugin.Process(input, out, options.block, nullptr, &transport);
    const long taken = ThreadMinorFaults() - before;
    transport.projectTimeSamples += options.block;
    host.runLoop.Fire();
    // The first block makes the stream's buffers resident once: not what a long stream costs.
    if (b == 0 || taken == 0) continue;
    faults += taken;
    if (++faultingBlocks <= 10) faulting.emplace_back(b, taken);
  }
  std::printf("block %d, %.0f s of audio, %s: minor page faults in process() on the audio thread after the first "
              "block %ld (%.2f MiB) in %ld blocks",
              options.block, options.seconds, options.paced ? "real-time pace" : "unpaced", faults,
              static_cast<double>(faults) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0),
              faultingBlocks);
  for (const auto& [b, taken] : faulting)
    std::printf("%s %ld at %.1f s", &b == &faulting.front().first ? ":" : ",", taken,
                static_cast<double>(b) * options.block / kRate);
  std::printf("\n");
  return 0;
}

int Switch(Host& host, const Options& options) {
  std::string error;
  Session session(*host.module, host.app, error);
  Steinberg::Vst::ParameterInfo info{};
  Steinberg::Vst::ParamValue normalized = 0.0;
  const bool reblock = options.change.first.empty();
  if (!Ready(session, options, error)) return 1;
  if (!reblock && !session.Plugin().ReadValue(options.change.first, options.change.second, info, normalized, error)) {
    std::cerr << "ferrolith-memory: " << error << "\n";
    return 1;
  }
  auto& plugin = session.Plugin();
  if (!Started(plugin, options)) return 1;
  int block = options.block;
  auto input = Noise(block);
  std::vector<std::vector<double>> out;
  const long changeAt = static_cast<long>(2.0 * kRate / block);
  const int blockAfter = reblock ? options.newBlock : block;
  const long blocks = changeAt + static_cast<long>(3.0 * kRate / blockAfter);
  long faultsFirst = 0;
  long faultsBefore = 0;
  long faultsAfter = 0;
  long faultsLargest = 0;
  double residentBefore = 0.0;
  double residentMost = 0.0;
  double longestBefore = 0.0;
  double longestAfter = 0.0;
  long longestAt = 0;
  long movedAfter = -1;
  double movedAfterMs = 0.0;
  host::ParameterChangeList changes;
  auto start = Clock::now();
  auto changed = start;
  long paceFrom = 0;
  for (long b = 0; b < blocks; ++b) {
    const auto period = std::chrono::duration<double>(block / kRate);
    if (options.paced)
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * (b - paceFrom)));
    const auto latency = plugin.Processor()->getLatencySamples();
    if (b == changeAt) residentBefore = ResidentMiB();
    changes.Clear();
    if (b == changeAt && reblock) {
      plugin.Stop();
      if (!plugin.Start(kRate, blockAfter, 2, true, false)) {
        std::cerr << "ferrolith-memory: the plug-in refused to start again\n";
        return 1;
      }
      block = blockAfter;
      input = Noise(block);
      start = Clock::now();
      paceFrom = b;
    } else if (b == changeAt) {
      plugin.Controller()->setParamNormalized(info.id, normalized);
      changes.Add(info.id, 0, normalized);
    }
    const auto begin = Clock::now();
    if (b == changeAt) changed = begin;
    const long faults = ThreadMinorFaults();
    plugin.Process(input, out, block, changes.Empty() ? nullptr : &changes);
    const long taken = ThreadMinorFaults() - faults;
    const double ms = Milliseconds(Clock::now() - begin);
    host.runLoop.Fire();
    if (b == 0) faultsFirst = taken;
    else if (b < changeAt && b >= changeAt / 2) faultsBefore += taken;
    else if (b >= changeAt) {
      residentMost = std::max(residentMost, ResidentMiB());
      faultsAfter += taken;
      faultsLargest = std::max(faultsLargest, taken);
    }
    // The first blocks fill the resamplers and meters: they are not what the change costs.
    if (b >= changeAt && ms > longestAfter) {
      longestAfter = ms;
      longestAt = b - changeAt;
    } else if (b < changeAt && b >= changeAt / 2) longestBefore = std::max(longestBefore, ms);
    if (b >= changeAt && movedAfter < 0 && plugin.Processor()->getLatencySamples() != latency) {
      movedAfter = b - changeAt;
      movedAfterMs = Milliseconds(Clock::now() - changed);
    }
  }
  std::printf("block %d, %s: longest process() call %.2f ms in the second before the change, %.2f ms from it on "
              "(block %ld after it); ",
              options.block, options.paced ? "real-time pace" : "unpaced", longestBefore, longestAfter, longestAt);
  if (movedAfter >= 0) std::printf("latency moved in block %ld after it, %.0f ms after it\n", movedAfter, movedAfterMs);
  else std::printf("latency did not move\n");
  const double mib = static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  std::printf("minor page faults in process() on the audio thread: first block %ld (%.2f MiB), the second before "
              "the change %ld, from the change on %ld (%.2f MiB; at most %ld in one block)\n",
              faultsFirst, static_cast<double>(faultsFirst) * mib, faultsBefore, faultsAfter,
              static_cast<double>(faultsAfter) * mib, faultsLargest);
  std::printf("resident %.1f MiB just before the change, at most %.1f MiB from it on\n", residentBefore, residentMost);
  return 0;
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
    std::cerr << "ferrolith-memory: " << error << "\n";
    return 1;
  }
  if (options.mode == "memory") return Memory(host, options);
  if (options.mode == "setup") return Setup(host, options);
  if (options.mode == "pages") return Pages(host, options);
  return Switch(host, options);
}
