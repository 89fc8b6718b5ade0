#pragma once

namespace ferrolith {

// The plug-in's editor as the plug-in class calls it. The bundle builds every instance with one
// (MakeFerrolithEditor); an instance built without one has no editor at all, so the core's own
// tests need no graphics. Main thread only.

class EditorHooks {
public:
  virtual ~EditorHooks() = default;

  // The editor's commands (scale, menus); false for any other index.
  virtual bool OnEditorAction(int action) = 0;
  // Brings a laid-out editor up to date with the modes.
  virtual void UpdateNow() = 0;
  // Resize and tooltip requests, served while an editor exists.
  virtual void IdleUpdate() = 0;
};

} // namespace ferrolith
