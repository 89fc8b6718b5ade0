#pragma once
// The editor view the host opens: the plug-in's graphics in a child window of the host's X11
// window, fed with X events and frame ticks by the host's run loop. The graphics and every
// control exist only while the window is open; its size and scale are remembered on close.

#include <atomic>
#include <memory>

#include "IGraphics.h"
#include "IPlugVST3.h"
#include "OwnedTimerHandler.h"
#include "PlugViewSnapshot.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace iplug::igraphics {
class X11EditorWindow;
}

namespace iplug::vst3 {

class PlugView final : public Steinberg::IPlugView,
                       public Steinberg::IPlugViewContentScaleSupport,
                       public IPlugViewSnapshot {
public:
  explicit PlugView(iplug::IPlugVST3& plug);
  ~PlugView();
  PlugView(const PlugView&) = delete;
  PlugView& operator=(const PlugView&) = delete;

  // IPlugView
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // IPlugViewContentScaleSupport
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  // IPlugViewSnapshot
  Steinberg::tresult PLUGIN_API renderToPNG(const char* utf8Path, float scale) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  Steinberg::uint32 PLUGIN_API release() override;

private:
  // The run loop's callbacks live inside the view: their references are not counted.
  struct XEvents final : Steinberg::Linux::IEventHandler {
    explicit XEvents(PlugView& view) : mView(view) {}
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    PlugView& mView;
  };
  struct FrameTimer final : OwnedTimerHandler {
    explicit FrameTimer(PlugView& view) : mView(view) {}
    void PLUGIN_API onTimer() override;
    PlugView& mView;
  };

  // Creates the graphics when there is none, at the size and scale the last window closed with.
  igraphics::IGraphics* EnsureGraphics();
  void Layout();
  // Closes the graphics; `remember` keeps their size and scale for the next window. The
  // plug-in's close hook runs last and may throw.
  void CloseGraphics(bool remember);
  // Leaves the run loop and closes the window and its graphics.
  void CloseWindow(bool remember);
  bool RegisterWithRunLoop();
  void UnregisterFromRunLoop();
  void OnWindowResized(int width, int height);
  Steinberg::ViewRect CurrentRect();

  iplug::IPlugVST3& mPlug;
  std::atomic<Steinberg::uint32> mRefCount{1};
  Steinberg::IPlugFrame* mFrame = nullptr;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  XEvents mXEvents{*this};
  FrameTimer mFrameTimer{*this};
  float mContentScale = 1.f;
  std::unique_ptr<igraphics::IGraphics> mGraphics;
  std::unique_ptr<igraphics::X11EditorWindow> mWindow;
};

} // namespace iplug::vst3
