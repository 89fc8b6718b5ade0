#pragma once
// The plug-in's editor opened and closed headless the way the host's view does it: the
// plug-in's graphics factory, the size and scale the last window closed with, the layout, then
// the open hook; closing remembers size and scale and calls the close hook.

#include <memory>

#include "FileChooser.h"
#include "HeadlessRenderer.h"
#include "IPlugVST3.h"

namespace ferrolith_test {

class EditorSession {
public:
  explicit EditorSession(iplug::IPlugVST3& plug) : mPlug(plug) {}
  ~EditorSession() { Close(); }
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  void Open();
  void Close();
  // One tick of the plug-in's 20 ms idle timer.
  void Idle() { mPlug.OnTimer(); }

  bool IsOpen() const { return mGraphics != nullptr; }
  iplug::igraphics::IGraphics& Graphics() const { return *mGraphics; }
  iplug::igraphics::HeadlessRenderer& View() const { return *mView; }

  // Where the editor's file prompts look for the desktop's choosers: none unless a test sets
  // some, so prompts are typed in the editor.
  iplug::desktop::DesktopSession desktop;

private:
  iplug::IPlugVST3& mPlug;
  std::unique_ptr<iplug::igraphics::IGraphics> mGraphics;
  std::unique_ptr<iplug::igraphics::HeadlessRenderer> mView;
};

} // namespace ferrolith_test
