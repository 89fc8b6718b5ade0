#pragma once
// The plug-in's side of its editor: the hooks the editor and the platform call, and the
// functions that build the editor when the host opens its window.

#include <functional>

namespace iplug {

namespace igraphics { class IGraphics; }
class IParam;

class IEditorDelegate {
public:
  virtual ~IEditorDelegate() = default;

  // Every parameter change and every editor command (indices above the parameter range).
  virtual void OnParameterChange(int paramIdx, int source, int sampleOffset) = 0;
  virtual void OnEditorOpen() {}
  virtual void OnEditorClose() {}

  // Parameter access for the editor's controls (main thread). A control's gesture sets the
  // parameter, informs the host and runs OnParameterChange with the UI as source.
  virtual IParam* GetParamFromUI(int /*paramIdx*/) { return nullptr; }
  virtual void SetParameterFromUI(int paramIdx, double /*normalizedValue*/) { OnParameterChange(paramIdx, 3, -1); }
  // A user's edit that spans several changes (a drag, a run of wheel turns) is one gesture for
  // the host: the changes set between begin and end reach it as one edit.
  virtual void BeginParameterGestureFromUI(int /*paramIdx*/) {}
  virtual void EndParameterGestureFromUI(int /*paramIdx*/) {}

  // Sends a value to the controls bound to the parameter (main thread).
  virtual void SendParameterValueToControls(int paramIdx, double value, bool normalized) {
    if (mSendParameterValueToControls) mSendParameterValueToControls(paramIdx, value, normalized);
  }
  // Sends a message to the control registered under the tag (main thread).
  virtual void SendControlMessage(int ctrlTag, int msgTag, int dataSize, const void* data) {
    if (mSendControlMessage) mSendControlMessage(ctrlTag, msgTag, dataSize, data);
  }

  // Filled by the plug-in: builds the graphics context, then lays out its controls.
  std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;
  std::function<void(igraphics::IGraphics*)> mLayoutFunc;

  // The open editor's graphics (set by the view while its window is open), else nullptr.
  igraphics::IGraphics* GetUI() const { return mGraphics; }
  igraphics::IGraphics* mGraphics = nullptr;

  // The editor's size in points and drawing scale when its window last closed; 0 before that.
  int mLastEditorWidth = 0, mLastEditorHeight = 0;
  float mLastEditorScale = 0.f;

  // Filled by the editor while it is open.
  std::function<void(int, double, bool)> mSendParameterValueToControls;
  std::function<void(int, int, int, const void*)> mSendControlMessage;
};

} // namespace iplug
