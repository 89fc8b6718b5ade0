#pragma once
// The plug-in's side of its editor: the hooks the editor and the platform call, and the
// functions that build the editor when the host opens its window.

#include <atomic>
#include <functional>

#include "IPlugStructs.h"

namespace iplug {

namespace igraphics {
class IGraphics;
}
class IParam;

class IEditorDelegate {
public:
  using MakeGraphicsFunc = std::function<igraphics::IGraphics*()>;
  using LayoutFunc = std::function<void(igraphics::IGraphics*)>;
  using ParameterValueFeed = std::function<void(int paramIdx, double value, bool normalized)>;
  using ControlMessageFeed = std::function<void(int ctrlTag, int msgTag, int dataSize, const void* data)>;

  // The editor's size in points and its drawing scale when its window last closed.
  struct EditorSize {
    int width = 0;
    int height = 0;
    float scale = 0.f; // 0: the next window starts at the plug-in's own scale
    bool IsKnown() const { return width > 0 && height > 0 && scale != 0.f; }
  };

  virtual ~IEditorDelegate() = default;

  // Every parameter change and every editor command (indices above the parameter range).
  virtual void OnParameterChange(int paramIdx, int source, int sampleOffset) = 0;
  virtual void OnEditorOpen() {}
  virtual void OnEditorClose() {}

  // Parameter access for the editor's controls (main thread). A control's gesture sets the
  // parameter, informs the host and runs OnParameterChange with the UI as source.
  virtual IParam* GetParamFromUI(int /*paramIdx*/) { return nullptr; }
  virtual void SetParameterFromUI(int paramIdx, double /*normalizedValue*/) { OnParameterChange(paramIdx, kUI, -1); }
  // A user's edit that spans several changes (a drag, a run of wheel turns) is one gesture for
  // the host: the changes set between begin and end reach it as one edit.
  virtual void BeginParameterGestureFromUI(int /*paramIdx*/) {}
  virtual void EndParameterGestureFromUI(int /*paramIdx*/) {}

  // Sends a value to the controls bound to the parameter (main thread).
  virtual void SendParameterValueToControls(int paramIdx, double value, bool normalized) {
    if (mParameterValueFeed) mParameterValueFeed(paramIdx, value, normalized);
  }
  // Sends a message to the control registered under the tag (main thread).
  virtual void SendControlMessage(int ctrlTag, int msgTag, int dataSize, const void* data) {
    if (mControlMessageFeed) mControlMessageFeed(ctrlTag, msgTag, dataSize, data);
  }

  // Set by the plug-in: builds the graphics context, then lays out its controls. A plug-in
  // that sets no graphics builder has no editor.
  void SetEditorBuilders(MakeGraphicsFunc makeGraphics, LayoutFunc layout) {
    mMakeGraphicsFunc = std::move(makeGraphics);
    mLayoutFunc = std::move(layout);
  }
  bool HasEditor() const { return static_cast<bool>(mMakeGraphicsFunc); }
  // A new graphics context, owned by the caller; nullptr without an editor.
  igraphics::IGraphics* MakeGraphics() const { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }
  void LayoutGraphics(igraphics::IGraphics* graphics) const {
    if (mLayoutFunc) mLayoutFunc(graphics);
  }

  // The open editor's graphics (set by the view while its window is open), else nullptr.
  // Any thread may ask; only the main thread uses what it gets.
  igraphics::IGraphics* GetUI() const { return mGraphics.load(std::memory_order_acquire); }
  void SetUI(igraphics::IGraphics* graphics) { mGraphics.store(graphics, std::memory_order_release); }

  const EditorSize& GetLastEditorSize() const { return mLastEditorSize; }
  void SetLastEditorSize(const EditorSize& size) { mLastEditorSize = size; }

  // Connected by the editor while it is open; empty otherwise.
  const ParameterValueFeed& GetParameterValueFeed() const { return mParameterValueFeed; }
  void SetParameterValueFeed(ParameterValueFeed feed) { mParameterValueFeed = std::move(feed); }
  const ControlMessageFeed& GetControlMessageFeed() const { return mControlMessageFeed; }
  void SetControlMessageFeed(ControlMessageFeed feed) { mControlMessageFeed = std::move(feed); }

private:
  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;
  std::atomic<igraphics::IGraphics*> mGraphics{nullptr};
  EditorSize mLastEditorSize;
  ParameterValueFeed mParameterValueFeed;
  ControlMessageFeed mControlMessageFeed;
};

} // namespace iplug
