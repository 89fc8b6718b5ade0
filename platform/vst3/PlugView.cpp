/*
 * Embeds the plug-in's graphics as a VST3 editor in a child of the host's X11 window.
 * EnsureGraphics builds the graphics lazily, so getSize may create them before attached does.
 * attached creates the window and lays out the editor. Run-loop registration needs both a frame
 * and a window, so it happens in whichever of attached or setFrame comes second. Teardown leaves
 * the run loop first, then withdraws the frame and closes the window, and the plug-in's close hook
 * runs last. renderToPNG uses the same graphics path without a window, and most host calls hold a
 * HostCallScope and turn exceptions into result codes.
 */
#include "PlugView.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "HeadlessRenderer.h"
#include "HostCallScope.h"
#include "PlugViewFactory.h"
#include "X11EditorWindow.h"

namespace iplug::vst3 {

using namespace Steinberg;

namespace {
// Upper bound for the host's content scale; setContentScaleFactor also raises anything below 1 to
// 1.
constexpr float kMaxContentScale = 4.f;
}

PlugView::PlugView(iplug::IPlugVST3& plug) : mPlug(plug) {}

// The run loop is left first so that no event or tick reaches a window being destroyed. The
// window, which was created over the graphics, goes before them, and the size is not remembered.
PlugView::~PlugView() {
  UnregisterFromRunLoop();
  if (mFrame) WithdrawPlugViewFrame(mPlug, mFrame);
  mWindow.reset();
  try {
    if (mGraphics) CloseGraphics(false);
  } catch (...) {
    // The plug-in's close hook failed; the graphics are gone all the same.
  }
}

// mRefCount is atomic, so the decrement and the zero test use one value even when two threads
// release at once.
uint32 PLUGIN_API PlugView::release() {
  const uint32 count = --mRefCount;
  if (count == 0) delete this;
  return count;
}

// On success a reference is added for the caller; on failure *obj is cleared.
tresult PLUGIN_API PlugView::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, FUnknown::iid) || FUnknownPrivate::iidEqual(queryIid, IPlugView::iid)) {
    *obj = static_cast<IPlugView*>(this);
  } else if (FUnknownPrivate::iidEqual(queryIid, IPlugViewContentScaleSupport::iid)) {
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
  } else if (FUnknownPrivate::iidEqual(queryIid, Vst::IParameterFinder::iid)) {
    *obj = static_cast<Vst::IParameterFinder*>(this);
  } else if (FUnknownPrivate::iidEqual(queryIid, IPlugViewSnapshot::iid)) {
    *obj = static_cast<IPlugViewSnapshot*>(this);
  } else {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

// Only the X11 embed window ID is accepted, so attached refuses any other parent type.
tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type) {
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

// When a size was remembered, the limits are widened to include its scale. For example, limits of
// 0.5..2 and a remembered 2.5 become 0.5..2.5.
igraphics::IGraphics* PlugView::EnsureGraphics() {
  if (mGraphics) return mGraphics.get();
  mGraphics.reset(mPlug.MakeGraphics());
  // A null result from MakeGraphics means no editor; every caller treats it as a refusal.
  if (!mGraphics) return nullptr;
  if (const auto& last = mPlug.GetLastEditorSize(); last.IsKnown()) {
    // The scale limits come with the layout: allow the remembered scale before it runs.
    mGraphics->SetScaleLimits(std::min(mGraphics->GetMinScale(), last.scale),
                              std::max(mGraphics->GetMaxScale(), last.scale));
    mGraphics->Resize(last.width, last.height, last.scale);
  }
  return mGraphics.get();
}

// SetUI makes these graphics the plug-in's UI. CloseGraphics checks that same pointer to decide
// whether OnEditorClose runs, so it pairs with OnEditorOpen here.
void PlugView::Layout() {
  mPlug.SetUI(mGraphics.get());
  mPlug.LayoutGraphics(mGraphics.get());
  mPlug.OnEditorOpen();
}

// If the window failed before Layout ran, GetUI is not these graphics, so OnEditorClose is
// skipped.
void PlugView::CloseGraphics(bool remember) {
  if (remember) mPlug.SetLastEditorSize({mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale()});
  const bool wasOpen = mPlug.GetUI() == mGraphics.get();
  mPlug.SetUI(nullptr);
  mGraphics.reset();
  // Last, so that a failing hook leaves the view closed.
  if (wasOpen) mPlug.OnEditorClose();
}

// The run loop is unregistered before the window is reset, so no handler fires on a destroyed
// window.
void PlugView::CloseWindow(bool remember) {
  UnregisterFromRunLoop();
  mWindow.reset();
  if (mGraphics) CloseGraphics(remember);
}

tresult PLUGIN_API PlugView::attached(void* parent, FIDString type) {
  const HostCallScope call(mPlug);
  // A second attached while a window exists is refused, not stacked.
  if (!parent || isPlatformTypeSupported(type) != kResultTrue || mWindow) return kResultFalse;
  try {
    igraphics::IGraphics* graphics = EnsureGraphics();
    if (!graphics) return kResultFalse;
    // The host passes the X11 window ID in the pointer; it is converted through uintptr_t to the
    // integer type X11 uses.
    const auto parentWindow = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));
    mWindow = igraphics::X11EditorWindow::Create(*graphics, parentWindow, mContentScale);
    if (!mWindow) {
      // Layout has not run yet, so only the graphics are dropped and no close hook runs.
      CloseGraphics(false);
      return kResultFalse;
    }
    Layout();
    mWindow->SetOnResized([this](int w, int h) { OnWindowResized(w, h); });
    // This succeeds only if setFrame already supplied a frame; otherwise setFrame registers later.
    RegisterWithRunLoop();
    // This offers the frame again, because an earlier removed withdrew it.
    if (mFrame) OfferPlugViewFrame(mPlug, mFrame);
  } catch (...) {
    try {
      // This undoes whatever part of the setup succeeded; a nested catch is needed because the
      // close hook may throw.
      CloseWindow(false);
    } catch (...) {
      // The plug-in's close hook failed too; the window is gone all the same.
    }
    return kInternalError;
  }
  return kResultOk;
}

tresult PLUGIN_API PlugView::removed() {
  const HostCallScope call(mPlug);
  // The host may destroy its run loop with its window: nothing of this view stays on it.
  if (mFrame) WithdrawPlugViewFrame(mPlug, mFrame);
  try {
    // remember is true so that the next attached reopens at this size and scale.
    CloseWindow(true);
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

bool PlugView::RegisterWithRunLoop() {
  // Registration needs a frame and a window, and is done only once.
  if (!mFrame || !mWindow || mRunLoop) return false;
  Linux::IRunLoop* loop = nullptr;
  // The run loop comes from the frame's queryInterface, which adds a reference;
  // UnregisterFromRunLoop releases it.
  if (mFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || !loop) return false;
  mRunLoop = loop;
  mRunLoop->registerEventHandler(&mXEvents, mWindow->ConnectionFd());
  const int fps = std::max(1, mGraphics->FPS());
  // The interval is in whole milliseconds: 60 fps gives 1000/60 = 16 ms. An FPS of 0 or below
  // counts as 1, giving 1000 ms.
  mRunLoop->registerTimer(&mFrameTimer, static_cast<Linux::TimerInterval>(1000 / fps));
  return true;
}

void PlugView::UnregisterFromRunLoop() {
  if (!mRunLoop) return;
  mRunLoop->unregisterTimer(&mFrameTimer);
  mRunLoop->unregisterEventHandler(&mXEvents);
  // This drops the reference that queryInterface took in RegisterWithRunLoop.
  mRunLoop->release();
  mRunLoop = nullptr;
}

// With a window, this is its pixel size. Without one, it is the graphics' window size times the
// content scale, rounded: 400×300 at 1.5 gives 600×450. Without graphics it is an empty rect.
ViewRect PlugView::CurrentRect() {
  ViewRect r;
  if (mWindow) {
    r.right = mWindow->PixelWidth();
    r.bottom = mWindow->PixelHeight();
  } else if (igraphics::IGraphics* g = EnsureGraphics()) {
    r.right = static_cast<int32>(std::lround(static_cast<float>(g->WindowWidth()) * mContentScale));
    r.bottom = static_cast<int32>(std::lround(static_cast<float>(g->WindowHeight()) * mContentScale));
  }
  return r;
}

tresult PLUGIN_API PlugView::getSize(ViewRect* size) {
  const HostCallScope call(mPlug);
  if (!size) return kInvalidArgument;
  try {
    *size = CurrentRect();
  } catch (...) {
    return kInternalError;
  }
  // A zero width means no graphics could be made, which is reported as kResultFalse.
  return size->getWidth() > 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugView::onSize(ViewRect* newSize) {
  const HostCallScope call(mPlug);
  // The view cannot be resized (canResize is false), so any size is accepted without acting on it.
  return newSize ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect) {
  const HostCallScope call(mPlug);
  if (!rect) return kInvalidArgument;
  // The size follows the drawing scale alone.
  try {
    *rect = CurrentRect();
  } catch (...) {
    return kInternalError;
  }
  return kResultTrue;
}

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* frame) {
  const HostCallScope call(mPlug);
  // The same frame passed again is re-offered without being withdrawn first.
  if (frame != mFrame) {
    // Nothing stays on the run loop of a frame the host takes back.
    UnregisterFromRunLoop();
    if (mFrame) WithdrawPlugViewFrame(mPlug, mFrame);
  }
  mFrame = frame;
  if (mFrame) {
    OfferPlugViewFrame(mPlug, mFrame);
    // If the window came first, this is where the run loop gets the view's handlers.
    if (mWindow) RegisterWithRunLoop();
  }
  return kResultOk;
}

void PlugView::OnWindowResized(int width, int height) {
  if (!mFrame) return;
  ViewRect r(0, 0, width, height);
  // Pixel sizes from the window are forwarded to the host; without a frame they are ignored.
  mFrame->resizeView(this, &r);
}

tresult PLUGIN_API PlugView::setContentScaleFactor(ScaleFactor factor) {
  const HostCallScope call(mPlug);
  if (!std::isfinite(factor) || factor <= 0.f) return kInvalidArgument;
  // For example, 0.5 becomes 1 and 6 becomes 4.
  mContentScale = std::clamp(factor, 1.f, kMaxContentScale);
  try {
    if (mWindow) mWindow->SetContentScale(mContentScale);
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

tresult PLUGIN_API PlugView::findParameter(int32 xPos, int32 yPos, Vst::ParamID& resultTag) {
  const HostCallScope call(mPlug);
  if (!mWindow || !mGraphics) return kResultFalse;
  // Host pixels are divided by draw scale × content scale. With 2 and 1.5 that is 3 pixels per
  // point, so (300,150) maps to (100,50).
  const float pixelsPerPoint = mGraphics->GetDrawScale() * mContentScale;
  const int paramIdx =
      mGraphics->GetParamIdxAt(static_cast<float>(xPos) / pixelsPerPoint, static_cast<float>(yPos) / pixelsPerPoint);
  if (paramIdx < 0) return kResultFalse;
  resultTag = static_cast<Vst::ParamID>(paramIdx);
  return kResultOk;
}

tresult PLUGIN_API PlugView::renderToPNG(const char* utf8Path, float scale) {
  const HostCallScope call(mPlug);
  if (!utf8Path || mWindow) return kResultFalse;
  bool written = false;
  try {
    // Graphics that getSize may have built are closed, so a fresh set starts at the remembered
    // size.
    if (mGraphics) CloseGraphics(false);
    igraphics::IGraphics* graphics = EnsureGraphics();
    if (!graphics) return kResultFalse;
    {
      // The renderer's scope ends before CloseGraphics, so it never outlives the graphics it
      // draws.
      igraphics::HeadlessRenderer renderer(*graphics);
      Layout();
      // A positive scale replaces the draw scale and keeps the width and height.
      if (scale > 0.f) graphics->Resize(graphics->Width(), graphics->Height(), scale);
      renderer.RenderAll();
      written = renderer.WritePNG(utf8Path);
    }
    // Nothing is remembered, so a snapshot never changes the size the next window opens with.
    CloseGraphics(false);
  } catch (...) {
    try {
      // Cleanup is needed only if the failure came before the graphics were closed.
      if (mGraphics) CloseGraphics(false);
    } catch (...) {
      // The plug-in's close hook failed too; the graphics are gone all the same.
    }
    return kInternalError;
  }
  return written ? kResultOk : kResultFalse;
}

// The run loop's callbacks run the editor's controls and through them the plug-in: a failure
// must not unwind into the host's run loop, and the next event or tick is served again.

void PLUGIN_API PlugView::XEvents::onFDIsSet(Linux::FileDescriptor /*fd*/) {
  try {
    // The file descriptor is not used; the window drains its own connection.
    if (mView.mWindow) mView.mWindow->ProcessEvents();
  } catch (...) {
  }
}

tresult PLUGIN_API PlugView::XEvents::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, Linux::IEventHandler::iid) ||
      FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
    *obj = static_cast<Linux::IEventHandler*>(this);
    // No reference is added, because the handler lives inside the view and is not counted.
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void PLUGIN_API PlugView::FrameTimer::onTimer() {
  try {
    // Ticks that arrive after the window closed do nothing.
    if (mView.mWindow) mView.mWindow->OnFrameTimer();
  } catch (...) {
  }
}

} // namespace iplug::vst3
