// The whole editor of a real plug-in, headless at scale 2: opening it (graphics, layout of every
// region, first paint) and a full redraw of everything it shows at default settings. Goals:
// opening under 150 ms, a full redraw under 10 ms.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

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

} // namespace
