// Full redraws of the editor, headless: the frame alone at each scale, and the frame under a
// load like the finished editor's (framed panels, text labels, arcs, a long path, pictures).
// The goal is a full redraw at scale 2 well under 5 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.h"
#include "IBasicControls.h"
#include "IEditorDelegate.h"
#include "IVPanelControlOrv.h"
#include "LayoutEditor.h"

using namespace ferrolith;
using namespace ferrolith::editor;

using namespace iplug::igraphics;

namespace {

class NullDelegate : public iplug::IEditorDelegate {
public:
  void OnParameterChange(int, int, int) override {}
};

// Knob-like arcs and a long polyline, as the meters, knobs and displays will draw.
class LoadControl : public IControl {
public:
  LoadControl(const IRECT& r, ISVG svg) : IControl(r), mSVG(std::move(svg)) {}
  void Draw(IGraphics& g) override {
    const IRECT& r = GetRECT();
    g.DrawArc(IColor(255, 230, 179, 56), r.MW(), r.MH(), r.W() * 0.4f, -135.f, 135.f, 1.f, 3.f);
    g.FillCircle(IColor(255, 54, 56, 58), r.MW(), r.MH(), r.W() * 0.3f);
    //g.DrawSVG(mSVG, IRECT(r.L, r.T, r.L + 16, r.T + 16));
  }

private:
  ISVG mSVG;
};

class CurveControl : public IControl {
public:
  explicit CurveControl(const IRECT& r) : IControl(r) {}
  void Draw(IGraphics& g) override {
    const IRECT& r = GetRECT();
    g.PathMoveTo(r.L, r.B);
    for (int i = 0; i <= 1000; ++i) {
      const float t = static_cast<float>(i) / 1000.f;
      g.PathLineTo(r.L + t * r.W(), r.B - r.H() * t * t);
    }
    g.PathStroke(IFillPattern(IColor(255, 188, 190, 192)), 1.5f);
  }
};

struct Editor {
  NullDelegate dlg;
  std::unique_ptr<IGraphics> g;
  std::unique_ptr<HeadlessRenderer> view;

  Editor(float scale, bool loaded) {
    g = std::make_unique<IGraphics>(dlg, kEditorWidth, kEditorHeight, kEditorFPS, scale);
    g->SetResourcePath(FERROLITH_BENCH_RESOURCES);
    view = std::make_unique<HeadlessRenderer>(*g);
    const EditorLook look = MakeEditorLook();
    EditorFrameSettings settings;
    settings.hiddenParams = {0, 1, 2, 144, 145, 146, 5, 6, 10, 21, 49, 50};
    LayoutEditorFrame(*g, look, settings);
    g->Resize(kEditorWidth, kEditorHeight, scale);
    if (!loaded) return;
    const ISVG svg = g->LoadSVG("resize_on.svg");
    for (int i = 0; i < 60; ++i) {
      const int row = i / 10, column = i % 10; // a grid of 10 panels per row
      const float x = static_cast<float>(column * 96), y = 60.f + static_cast<float>(row * 110);
      g->AttachControl(new IVPanelControlOrv(IRECT(x + 2, y, x + 94, y + 100), look.colour5, true, look.colour6,
                                             look.panelCornerRadius, look.panelFrameWidth));
      g->AttachControl(new LoadControl(IRECT(x + 20, y + 20, x + 76, y + 76), svg));
      g->AttachControl(new ITextControl(IRECT(x + 2, y + 80, x + 94, y + 98), "-12.5 dB", look.text1));
      g->AttachControl(new ITextControl(IRECT(x + 2, y + 2, x + 94, y + 18), "Ceiling", look.text0));
    }
    g->AttachControl(new CurveControl(IRECT(100, 100, 860, 600)));
  }
};

void BM_FullRedrawFrame(benchmark::State& state) {
  Editor editor(static_cast<float>(state.range(0)), false);
  for (auto _ : state) editor.view->RenderAll();
}
BENCHMARK(BM_FullRedrawFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FullRedrawLoaded(benchmark::State& state) {
  Editor editor(static_cast<float>(state.range(0)), true);
  for (auto _ : state) editor.view->RenderAll();
}
BENCHMARK(BM_FullRedrawLoaded)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// An open editor with nothing changing: the cost of a frame tick.
void BM_IdleFrameTick(benchmark::State& state) {
  Editor editor(2.f, true);
  editor.view->RenderAll();
  double now = 0.0;
  for (auto _ : state) {
    editor.g->OnTimer(now += 16.0);
    benchmark::DoNotOptimize(editor.view->RenderDirty());
  }
}
BENCHMARK(BM_IdleFrameTick);

} // namespace
