// The displays' per-frame cost, headless: each display redrawn in its own rectangle after one
// idle tick's worth of new data, at scale 1 and 2; every display redrawn together at scale 2;
// the spectrum analysis of one 4096-sample frame of both signals; and one second of an open
// editor at scale 2 with the meters, the peak history and the spectrum animating as the idle
// tick drives them. The budget: drawing and analysis of an animating editor under 5 % of one
// core, all displays at scale 2 under 5 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "HeadlessRenderer.h"
#include "IEditorDelegate.h"
#include "IParam.h"
#include "IVClipDisplayControlOrv.h"
#include "IVMeterControlOrv.h"
#include "IVPeakLevelControlOrv.h"
#include "IVSpectrumExtControlMBOrv.h"

using namespace ferrolith;

using namespace iplug::igraphics;
using namespace ferrolith::displays;

namespace {

class BenchDelegate : public iplug::IEditorDelegate {
public:
  BenchDelegate() {
    Enum(141, 4, 7);
    Enum(14, 1, 2);
    Enum(148, 1, 3);
    Plain(16, 200.0, 20.0, 20000.0);
    Plain(17, 3000.0, 20.0, 20000.0);
    for (int idx : {54, 84, 114}) Plain(idx, 0.0, -24.0, 24.0);
    for (int idx : {51, 81, 111, 79, 109, 139, 80, 110, 140}) Enum(idx, 1, 2);
    Enum(25, 4, 5);
    for (int idx : {26, 27, 28, 31, 38}) Enum(idx, 0, 2);
    for (int idx : {29, 36}) Plain(idx, -3.0, -48.0, 6.0);
    for (int idx : {30, 32, 33, 34, 35, 37, 39, 40, 41, 42}) Plain(idx, 50.0, 0.0, 100.0);
  }
  void OnParameterChange(int, int, int) override {}
  iplug::IParam* GetParamFromUI(int idx) override {
    auto it = mParams.find(idx);
    return it == mParams.end() ? nullptr : it->second.get();
  }

private:
  void Enum(int idx, int def, int n) {
    mParams[idx] = std::make_unique<iplug::IParam>();
    mParams[idx]->DeclareEnum("p", def, n);
  }
  void Plain(int idx, double def, double lo, double hi) {
    mParams[idx] = std::make_unique<iplug::IParam>();
    mParams[idx]->Declare("p", def, lo, hi, 0.0);
  }
  std::map<int, std::unique_ptr<iplug::IParam>> mParams;
};

IVStyle Style(IColor x1) {
  IVStyle s;
  s.showValue = true;
  s.drawFrame = false;
  s.labelText.font = s.valueText.font = "Roboto-Regular";
  s.labelText.size = 13.f;
  s.colors[kFG] = IColor(128, 70, 72, 74);
  s.colors[kFR] = IColor(255, 80, 82, 84);
  s.colors[kX1] = x1;
  return s;
}

const IColor kAccent{255, 230, 179, 56};
const IRECT kDisplayArea{300.f, 85.6f, 844.f, 461.067f};

std::unique_ptr<SpectrumFrame> NoiseFrame(uint32_t seed) {
  auto f = std::make_unique<SpectrumFrame>();
  f->sampleRate = 48000.f;
  for (int i = 0; i < SpectrumFrame::kLength; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float n = static_cast<float>(seed >> 8) / 16777216.f - 0.5f;
    f->signalA[static_cast<size_t>(i)] = 0.3f * n + 0.2f * std::sin(0.05f * static_cast<float>(i));
    f->signalB[static_cast<size_t>(i)] = 0.8f * f->signalA[static_cast<size_t>(i)];
  }
  return f;
}

// The editor with the displays at their places in the layout.
struct Displays {
  BenchDelegate dlg;
  IGraphics g;
  HeadlessRenderer view{g};
  IVMeterControlOrv<2>* meterIn;
  IVMeterControlOrv<2>* meterOut;
  IVPeakLevelControlOrv<5, 1>* peak;
  IVSpectrumExtControlMBOrv<2, 4096, 0, 0>* spectrum;
  IVClipDisplayControlOrv* clip;
  IVPeakLevelControlOrv<5, 1>::Config peakConfig;
  uint32_t tick = 0;

  explicit Displays(float scale) : g(dlg, 960, 720, 60, scale) {
    g.SetResourcePath(FERROLITH_BENCH_RESOURCES);
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.AttachBackgroundPanel(IColor(255, 20, 22, 24));
    meterIn = static_cast<IVMeterControlOrv<2>*>(g.AttachControl(
        new IVMeterControlOrv<2>(IRECT(29.2f, 60.f, 102.8f, 486.667f), 141, 164, "  ", Style(kAccent), 16.f, false)));
    meterOut = static_cast<IVMeterControlOrv<2>*>(g.AttachControl(
        new IVMeterControlOrv<2>(IRECT(857.2f, 60.f, 930.8f, 486.667f), 141, 164, "  ", Style(kAccent), 16.f, false)));
    IVMeterControlOrv<2>::Config meter;
    meter.barColor = meter.holdColor = kAccent;
    meter.showCeilingMarker = true;
    meterIn->Configure(meter);
    meterOut->Configure(meter);

    peak = static_cast<IVPeakLevelControlOrv<5, 1>*>(
        g.AttachControl(new IVPeakLevelControlOrv<5, 1>(kDisplayArea, "Scope", Style(kAccent), false, false)));
    IVPeakLevelControlOrv<5, 1>::Config pc;
    pc.traceColor = {IColor(255, 175, 180, 185), IColor(255, 87, 92, 97), kAccent, IColor(255, 70, 70, 70),
                     IColor(255, 70, 70, 70)};
    pc.fillColor = {IColor(64, 115, 120, 125), IColor(64, 115, 120, 125), kAccent, IColor(255, 70, 70, 70),
                    IColor(255, 70, 70, 70)};
    pc.traceEnabled = {true, true, false, false, false};
    pc.traceFilled = {true, true, false, false, false};
    pc.gainLine[0] = {true, kAccent, 2.f};
    peak->Configure(pc);
    peakConfig = pc;
    for (int i = 0; i < 2000; ++i) SendPeak();

    spectrum = static_cast<IVSpectrumExtControlMBOrv<2, 4096, 0, 0>*>(g.AttachControl(
        new IVSpectrumExtControlMBOrv<2, 4096, 0, 0>(kDisplayArea, {-1,  -1, -1, -1,  -1, 14,  148, 16, 17,  54, 84,
                                                                    114, 51, 81, 111, 79, 109, 139, 80, 110, 140},
                                                     "IVSpectrumExtControlOrv", Style(kAccent), 48000.f, true, false)));
    spectrum->Configure({});
    for (uint32_t i = 0; i < 8; ++i) spectrum->OnDelegateMessage(0, sizeof(SpectrumFrame), NoiseFrame(i).get());

    clip = static_cast<IVClipDisplayControlOrv*>(g.AttachControl(
        new IVClipDisplayControlOrv(kDisplayArea,
                                    {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42}, " ",
                                    Style(kAccent), 3.f, [](float x, int) { return 0.7f * std::tanh(x / 0.7f); })));
    clip->SetViewMode(4);
    view.RenderAll();
  }
  void SendPeak() {
    PeakHistoryRecord r;
    const float t = static_cast<float>(tick++);
    r.value = {0.5f + 0.3f * std::sin(0.05f * t), 0.4f + 0.3f * std::sin(0.031f * t), 0.f, 0.f, 0.f};
    peak->OnDelegateMessage(0, sizeof r, &r);
  }
  void MeterTick(IVMeterControlOrv<2>& m) {
    const float level = -12.f + 6.f * std::sin(0.1f * static_cast<float>(tick++));
    m.SetChannelLevels(0, level, level + 3.f, -1.f);
    m.SetChannelLevels(1, level - 2.f, level + 1.f, -2.f);
    m.SetDirty(false);
  }
  // Settings changed in every display: each draws all of itself again.
  void Restyle() {
    IVMeterControlOrv<2>::Config meter;
    meter.barColor = meter.holdColor = kAccent;
    meter.showCeilingMarker = true;
    meterIn->Configure(meter);
    meterOut->Configure(meter);
    peak->Configure(peakConfig);
    spectrum->Configure({});
    clip->SetDirty(false);
  }
  // Only one display of the shared area shows at a time.
  void Show(IControl* shown) {
    for (IControl* c : std::initializer_list<IControl*>{peak, spectrum, clip}) c->Hide(c != shown);
    view.RenderAll();
  }
};

// One meter with new levels.
void BM_MeterFrame(benchmark::State& state) {
  Displays d(static_cast<float>(state.range(0)));
  d.Show(nullptr);
  for (auto _ : state) {
    d.MeterTick(*d.meterIn);
    benchmark::DoNotOptimize(d.view.RenderDirty());
  }
}
BENCHMARK(BM_MeterFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PeakHistoryFrame(benchmark::State& state) {
  Displays d(static_cast<float>(state.range(0)));
  d.Show(d.peak);
  for (auto _ : state) {
    d.SendPeak(); // at 10 ms a point, two records arrive per 20 ms tick
    d.SendPeak();
    benchmark::DoNotOptimize(d.view.RenderDirty());
  }
}
BENCHMARK(BM_PeakHistoryFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A new analysed frame: its analysis and the redraw of the curves.
void BM_SpectrumFrame(benchmark::State& state) {
  Displays d(static_cast<float>(state.range(0)));
  d.Show(d.spectrum);
  const auto a = NoiseFrame(1), b = NoiseFrame(2);
  bool flip = false;
  for (auto _ : state) {
    d.spectrum->OnDelegateMessage(0, sizeof(SpectrumFrame), (flip = !flip) ? a.get() : b.get());
    benchmark::DoNotOptimize(d.view.RenderDirty());
  }
}
BENCHMARK(BM_SpectrumFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ClipDisplayFrame(benchmark::State& state) {
  Displays d(static_cast<float>(state.range(0)));
  d.Show(d.clip);
  for (auto _ : state) {
    d.clip->SetLevelMarker(0.5f);
    benchmark::DoNotOptimize(d.view.RenderDirty());
  }
}
BENCHMARK(BM_ClipDisplayFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Every display drawn at once, the shared area's three views over each other: more than the
// editor ever draws in one frame. Redrawn as they are (an overlay closed over them), with new
// data in every display, and restyled so that each draws everything from scratch.
void BM_AllDisplaysRedraw(benchmark::State& state) {
  Displays d(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    for (IControl* c : std::initializer_list<IControl*>{d.meterIn, d.meterOut, d.peak, d.spectrum, d.clip})
      c->SetDirty(false);
    benchmark::DoNotOptimize(d.view.RenderDirty());
  }
}
BENCHMARK(BM_AllDisplaysRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_AllDisplaysNewData(benchmark::State& state) {
  Displays d(static_cast<float>(state.range(0)));
  const auto frame = NoiseFrame(3);
  for (auto _ : state) {
    d.MeterTick(*d.meterIn);
    d.MeterTick(*d.meterOut);
    d.SendPeak();
    d.SendPeak();
    d.spectrum->OnDelegateMessage(0, sizeof(SpectrumFrame), frame.get());
    d.clip->SetLevelMarker(0.5f);
    benchmark::DoNotOptimize(d.view.RenderDirty());
  }
}
BENCHMARK(BM_AllDisplaysNewData)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_AllDisplaysFromScratch(benchmark::State& state) {
  Displays d(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    d.Restyle();
    benchmark::DoNotOptimize(d.view.RenderDirty());
  }
}
BENCHMARK(BM_AllDisplaysFromScratch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One second of the open editor at scale 2 as the idle tick drives it every 20 ms: two
// peak-history records (10 ms a point), new levels in both meters, and about 12 analysed
// spectrum frames a second at 48 kHz, each analysed when it arrives. The shared area shows
// the peak history (arg 0) or the spectrum (arg 1); the other keeps taking its data. The time
// of one iteration in milliseconds, divided by ten, is the share of one core in percent.
void BM_EditorAnimatingSecond(benchmark::State& state) {
  Displays d(2.f);
  d.Show(state.range(0) == 0 ? static_cast<IControl*>(d.peak) : static_cast<IControl*>(d.spectrum));
  const auto frame = NoiseFrame(4);
  constexpr int kTicks = 50, kTickSamples = 960;
  int samples = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < kTicks; ++tick) {
      d.SendPeak();
      d.SendPeak();
      samples += kTickSamples;
      for (; samples >= SpectrumFrame::kLength; samples -= SpectrumFrame::kLength)
        d.spectrum->OnDelegateMessage(0, sizeof(SpectrumFrame), frame.get());
      d.MeterTick(*d.meterIn);
      d.MeterTick(*d.meterOut);
      benchmark::DoNotOptimize(d.view.RenderDirty());
    }
  }
}
BENCHMARK(BM_EditorAnimatingSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SpectrumAnalysisPerFrame(benchmark::State& state) {
  SpectrumAnalyzer analyzer(48000.f);
  analyzer.SetSignalEnabled(0, true);
  analyzer.SetSignalEnabled(1, true);
  analyzer.SetTimes(5.f, 50.f);
  const auto a = NoiseFrame(1), b = NoiseFrame(2);
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(analyzer.AddFrame((flip = !flip) ? a.get() : b.get(), sizeof(SpectrumFrame)));
  }
}
BENCHMARK(BM_SpectrumAnalysisPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
