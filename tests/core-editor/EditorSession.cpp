/*
 * Opens the editor in the order a host view does: fresh graphics, then the last window's size and
 * scale with the scale limits widened to include it, the headless view, the plug-in's UI pointer,
 * the layout, then the open hook. Closing saves the size first and runs the close hook last.
 */
#include "EditorSession.h"

#include <algorithm>

namespace ferrolith_test {

void EditorSession::Open() {
  // Starts from closed, so an editor already open has its size saved first.
  Close();
  mGraphics.reset(mPlug.MakeGraphics());
  if (!mGraphics) return;
  mGraphics->SetResourcePath(FERROLITH_TEST_RESOURCES);
  mGraphics->SetDesktopSession(desktop);
  if (const auto& last = mPlug.GetLastEditorSize(); last.IsKnown()) {
    // Widening the limits to include the remembered scale lets the resize keep that scale.
    mGraphics->SetScaleLimits(std::min(mGraphics->GetMinScale(), last.scale),
                              std::max(mGraphics->GetMaxScale(), last.scale));
    mGraphics->Resize(last.width, last.height, last.scale);
  }
  mView = std::make_unique<iplug::igraphics::HeadlessRenderer>(*mGraphics);
  mPlug.SetUI(mGraphics.get());
  mPlug.LayoutGraphics(mGraphics.get());
  mPlug.OnEditorOpen();
}

void EditorSession::Close() {
  if (!mGraphics) return;
  mPlug.SetLastEditorSize({mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale()});
  mPlug.SetUI(nullptr);
  mView.reset();
  mGraphics.reset();
  mPlug.OnEditorClose();
}

} // namespace ferrolith_test
