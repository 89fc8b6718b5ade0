/*
 * Keeps each parameter in a map keyed by its index and logs every host-facing call as a HostEvent
 * in `host`, and each change notification in `changes`. SetParameterFromUI wraps its perform in
 * its own begin and end unless a gesture is already open for that index, so GesturesBalanced can
 * check the whole sequence afterwards. HeadlessEditor builds an IGraphics on the delegate at a
 * given scale, loads the fonts the styles name, attaches a black background panel and reads pixels
 * back through a HeadlessRenderer.
 */
#pragma once
// A stand-in plug-in with parameters at the indices the displays bind to, recording what the
// host would hear (begin, perform, end), and a headless editor to attach displays to.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessRenderer.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IParam.h"

namespace ferrolith_test {

class DisplayTestDelegate : public iplug::IEditorDelegate {
public:
  struct HostEvent {
    char kind; // 'b' begin, 'p' perform, 'e' end
    int paramIdx;
    double value; // plain value after a perform
  };

  // Replaces any parameter already at idx; the returned reference stays valid while the map keeps
  // that entry.
  iplug::IParam& Add(int idx, const char* name, double def, double lo, double hi, double step, bool stepped = false) {
    auto p = std::make_unique<iplug::IParam>();
    p->Declare(name, def, lo, hi, step, "", stepped ? iplug::IParam::kFlagStepped : 0);
    iplug::IParam& ref = *p;
    params[idx] = std::move(p);
    return ref;
  }
  iplug::IParam& AddEnum(int idx, const char* name, int def, int n) {
    auto p = std::make_unique<iplug::IParam>();
    p->DeclareEnum(name, def, n);
    iplug::IParam& ref = *p;
    params[idx] = std::move(p);
    return ref;
  }

  void OnParameterChange(int paramIdx, int source, int offset) override {
    changes.push_back({paramIdx, source, offset});
  }
  iplug::IParam* GetParamFromUI(int idx) override {
    auto it = params.find(idx);
    return it == params.end() ? nullptr : it->second.get();
  }
  // An unknown index returns before anything is logged or notified. With no gesture open, one call
  // logs three events (b, p, e), which is the count the wheel test expects.
  void SetParameterFromUI(int idx, double normalized) override {
    iplug::IParam* p = GetParamFromUI(idx);
    if (!p) return;
    p->SetNormalized(normalized);
    // Inside an open gesture only the perform is logged, because the caller's own begin and end
    // frame it.
    const bool inGesture = open.count(idx) > 0;
    if (!inGesture) host.push_back({'b', idx, 0.0});
    host.push_back({'p', idx, p->Value()});
    if (!inGesture) host.push_back({'e', idx, 0.0});
    OnParameterChange(idx, iplug::kUI, -1);
  }
  // A second begin on an already open index logs another 'b', which GesturesBalanced then rejects.
  void BeginParameterGestureFromUI(int idx) override {
    open[idx] = true;
    host.push_back({'b', idx, 0.0});
  }
  void EndParameterGestureFromUI(int idx) override {
    open.erase(idx);
    host.push_back({'e', idx, 0.0});
  }
  // Expects idx to have been added.
  double Value(int idx) { return GetParamFromUI(idx)->Value(); }
  int Performs(int idx) const {
    int n = 0;
    for (const HostEvent& e : host) n += e.kind == 'p' && e.paramIdx == idx;
    return n;
  }
  // Every begin has its end and every perform happens inside a begin/end pair.
  bool GesturesBalanced() const {
    std::map<int, int> depth;
    for (const HostEvent& e : host) {
      // Depth is counted per index: a 'b' must find 0, a 'p' must find 1 and an 'e' must bring it
      // back to 0. For example b, p, e passes, while a lone p fails at depth 0.
      if (e.kind == 'b' && depth[e.paramIdx]++ != 0) return false;
      if (e.kind == 'p' && depth[e.paramIdx] != 1) return false;
      if (e.kind == 'e' && --depth[e.paramIdx] != 0) return false;
    }
    // A gesture still open when the log ends also fails.
    for (const auto& [idx, d] : depth)
      if (d != 0) return false;
    return true;
  }

  struct Change {
    int paramIdx, source, offset;
  };
  std::map<int, std::unique_ptr<iplug::IParam>> params;
  std::map<int, bool> open;
  std::vector<HostEvent> host;
  std::vector<Change> changes;
};

struct HeadlessEditor {
  explicit HeadlessEditor(DisplayTestDelegate& dlg, float scale = 1.f, int w = 960, int h = 720)
      : graphics(dlg, w, h, 60, scale), view(graphics) {
    // FERROLITH_TEST_RESOURCES must be defined at build time. The three font names loaded here are
    // the ones the display styles refer to.
    graphics.SetResourcePath(FERROLITH_TEST_RESOURCES);
    graphics.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    graphics.LoadFont("Verdana Bold", "verdanab.ttf");
    graphics.LoadFont("Verdana Normal", "verdana.ttf");
    graphics.EnableMouseOver(true);
    graphics.AttachBackgroundPanel(iplug::igraphics::IColor(255, 0, 0, 0));
  }
  template <typename T>
  T* Attach(T* control, int tag = -1) {
    return static_cast<T*>(graphics.AttachControl(control, tag));
  }
  // The colour at a point of the editor.
  iplug::igraphics::IColor At(float x, float y) const {
    // Converts points to pixels by the draw scale and truncates, so at scale 2 the point (10.4, 5)
    // reads pixel (20, 10).
    const float s = graphics.GetDrawScale();
    return view.Pixel(static_cast<int>(x * s), static_cast<int>(y * s));
  }

  // Must stay declared before view: members are built in declaration order, and view is
  // constructed from graphics.
  iplug::igraphics::IGraphics graphics;
  iplug::igraphics::HeadlessRenderer view;
};

} // namespace ferrolith_test
