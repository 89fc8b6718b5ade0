// The whole editor of a real plug-in, headless at scale 2: opening it (graphics, layout of every
// region, first paint), a full redraw of everything it shows at default settings, and one second
// of it open while the plug-in plays. Goals: opening under 150 ms, a full redraw under 10 ms, an
// open editor with audio playing under 5 % of one core and next to nothing with the transport
// stopped.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "HeadlessRenderer.h"
#include "IGraphics.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace iplug::igraphics;

namespace {

// Instances create their data folders and read their default preset on construction; keep them
// out of the user's home.
struct BenchDataFolder {
  std::string dir;
  BenchDataFolder() {
    char pattern[] = "/tmp/ferrolith-bench-data-XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
      dir = made;
      setenv("XDG_DATA_HOME", made, 1);
    }
  }
  ~BenchDataFolder() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

struct OpenEditor {
  std::unique_ptr<IGraphics> graphics;
  std::unique_ptr<HeadlessRenderer> view;

  explicit OpenEditor(Ferrolith& plug) {
    graphics.reset(plug.MakeGraphics());
    graphics->SetResourcePath(FERROLITH_BENCH_RESOURCES);
    view = std::make_unique<HeadlessRenderer>(*graphics);
    plug.SetUI(graphics.get());
    plug.LayoutGraphics(graphics.get());
    plug.OnEditorOpen();
    view->RenderAll();
  }
};

void Close(Ferrolith& plug, OpenEditor& editor) {
  plug.SetUI(nullptr);
  editor.view.reset();
  editor.graphics.reset();
  plug.OnEditorClose();
}

void BM_OpenEditorScale2(benchmark::State& state) {
  BenchDataFolder folder;
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  plug.SetParameterAndNotify(kGUIScale, false, 2.0);
  for (auto _ : state) {
    OpenEditor editor(plug);
    state.PauseTiming();
    Close(plug, editor);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenEditorScale2)->Unit(benchmark::kMillisecond);

void BM_FullRedrawScale2(benchmark::State& state) {
  BenchDataFolder folder;
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  plug.SetParameterAndNotify(kGUIScale, false, 2.0);
  OpenEditor editor(plug);
  for (auto _ : state) editor.view->RenderAll();
  Close(plug, editor);
}
BENCHMARK(BM_FullRedrawScale2)->Unit(benchmark::kMillisecond);

// Two seconds of a programme-like stereo signal, looped: a swelling chord over noise, so the
// loudness, the peaks, the meters and the spectrum keep changing.
std::vector<double> ProgrammeSignal(double sampleRate, int channel) {
  std::vector<double> signal(static_cast<size_t>(2.0 * sampleRate));
  uint32_t seed = 12345u + static_cast<uint32_t>(channel);
  for (size_t i = 0; i < signal.size(); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    const double swell = 0.6 + 0.4 * std::sin(2.0 * M_PI * 0.5 * t);
    signal[i] = swell * (0.3 * std::sin(2.0 * M_PI * 110.0 * t) + 0.2 * std::sin(2.0 * M_PI * 277.0 * t) +
                         0.1 * std::sin(2.0 * M_PI * 1650.0 * t)) +
                0.15 * noise;
  }
  return signal;
}

// The processor time this thread has used: the ticks' own work, whatever else the machine runs.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The open editor at default settings while the host plays 48 kHz audio through the plug-in
// in 480-sample blocks (transport running, arg 0); after the transport stopped and the meters
// fell, a host that keeps calling the plug-in with silence (arg 1: the peak history keeps
// scrolling) or one that stops calling it (arg 2: nothing changes). Every 20 ms the plug-in's idle tick
// runs, then the window's frame tick draws what is dirty. Only the ticks' processor time is
// counted, not the audio processing: the milliseconds of one iteration (one simulated second),
// divided by ten, are the share of one core in percent.
void BM_OpenEditorPlayingSecond(benchmark::State& state) {
  constexpr double kSampleRate = 48000.0;
  constexpr int kBlock = 480, kBlocksPerTick = 2, kTicksPerSecond = 50;
  const bool playing = state.range(0) == 0, processing = state.range(0) < 2;
  BenchDataFolder folder;
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  plug.SetSampleRate(kSampleRate);
  plug.SetBlockSize(kBlock);
  plug.ResetProcessing();
  plug.SetParameterAndNotify(kGUIScale, false, 2.0);
  iplug::ITimeInfo time;
  time.transportIsRunning = playing;
  plug.SetTimeInfo(time);
  OpenEditor editor(plug);

  const std::vector<double> left = ProgrammeSignal(kSampleRate, 0), right = ProgrammeSignal(kSampleRate, 1);
  std::vector<double> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  double* in[2] = {inL.data(), inR.data()};
  double* out[2] = {outL.data(), outR.data()};
  size_t position = 0;
  auto playBlock = [&] {
    for (size_t i = 0; i < kBlock; ++i, position = (position + 1) % left.size()) {
      inL[i] = playing ? left[position] : 0.0;
      inR[i] = playing ? right[position] : 0.0;
    }
    plug.ProcessAudioBlock(in, out, kBlock);
  };
  double nowMs = 0.0;
  auto tick = [&] {
    plug.OnTimer();
    editor.graphics->OnTimer(nowMs += 20.0);
    benchmark::DoNotOptimize(editor.view->RenderDirty());
  };
  // Three seconds before timing: the displays fill and, when stopped, the meters fall.
  for (int t = 0; t < 3 * kTicksPerSecond; ++t) {
    for (int b = 0; b < kBlocksPerTick; ++b) playBlock();
    tick();
  }
  for (auto _ : state) {
    double mainThread = 0.0;
    for (int t = 0; t < kTicksPerSecond; ++t) {
      for (int b = 0; b < kBlocksPerTick && processing; ++b) playBlock();
      const double start = ThreadSeconds();
      tick();
      mainThread += ThreadSeconds() - start;
    }
    state.SetIterationTime(mainThread);
  }
  Close(plug, editor);
}
BENCHMARK(BM_OpenEditorPlayingSecond)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
