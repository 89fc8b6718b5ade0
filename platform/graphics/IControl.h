#pragma once
// The base of every control in the editor: a rectangle, one normalised value per bound
// parameter, visibility, enabled state, hover state, tooltip, tag and group. The graphics that
// the control is attached to owns it, routes mouse events to it and draws it when dirty.

#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"

namespace iplug {
class IEditorDelegate;
class IParam;
} // namespace iplug

namespace iplug::igraphics {

class IGraphics;
class IPopupMenu;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
  static constexpr float kDisabledBlend = 0.25f;

  explicit IControl(const IRECT& bounds, int paramIdx = -1, IActionFunction action = nullptr);
  IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Event and drawing operations the controls override.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDrag(float /*x*/, float /*y*/, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {}
  // Returns the value to its parameter's default.
  virtual void OnMouseDoubleClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& /*mod*/, float /*d*/) {}
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // A file dropped on the control; only reaches controls that take drops.
  virtual void OnDrop(const char* /*path*/) {}
  virtual bool TakesDrops() const { return false; }
  virtual void OnRescale() {}
  // At attachment and on every new rectangle.
  virtual void OnResize() {}
  virtual void OnInit() {}
  virtual void OnDelegateMessage(int /*msgTag*/, int /*dataSize*/, const void* /*data*/) {}
  virtual void OnPopupMenuSelection(IPopupMenu* /*menu*/, int /*valIdx*/) {}
  virtual void OnTextEntryCompletion(const char* /*text*/, int /*valIdx*/) {}
  // True when the key was used.
  virtual bool OnKeyDown(float /*x*/, float /*y*/, const IKeyPress& /*key*/) { return false; }
  virtual void Draw(IGraphics& g) = 0;

  // Values: normalised 0..1, one slot per bound parameter.
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  virtual void SetValue(double value, int valIdx = 0);
  double GetValue(int valIdx = 0) const;
  int NVals() const { return static_cast<int>(mVals.size()); }
  int GetParamIdx(int valIdx = 0) const;
  bool LinkedToParam(int paramIdx) const;
  IParam* GetParam(int valIdx = 0) const;
  void SetValueToDefault(int valIdx = -1);

  // Marks the control for redrawing. With the trigger it also sends the bound values to the
  // plug-in (valIdx -1: all of them) and runs the action function.
  virtual void SetDirty(bool triggerAction = true, int valIdx = -1);
  // Whether the whole control is marked (parts marked alone do not count).
  bool IsDirty() const { return mDirty; }
  // Marks only part of the control for redrawing, as when a few rows of a meter change: the next
  // frame repaints that part of it and of what lies beneath. Beyond kMaxDirtyParts parts the
  // whole control is marked.
  void SetDirtyPart(const IRECT& part);
  static constexpr int kMaxDirtyParts = 8;
  // The marked parts, inside the control's rectangle; none when the whole control is marked.
  std::span<const IRECT> DirtyParts() const;
  // Dirty and showing, or just hidden: a hidden control that keeps taking data (a display
  // sharing its place with another) costs no redraw.
  bool NeedsRedraw() const { return (mDirty || mNumDirtyParts > 0) && (!mHidden || mHiddenSinceDraw); }
  void ClearDirty() {
    mDirty = mHiddenSinceDraw = false;
    mNumDirtyParts = 0;
  }

  virtual void Hide(bool hide);
  bool IsHidden() const { return mHidden; }
  // Whether the control covers every pixel of its rectangle with opaque colour, so that what
  // lies wholly beneath it need not be drawn.
  virtual bool IsOpaque() const { return false; }
  // The part of the rectangle that the coming drawing sets to its own pixels whatever lies
  // beneath (no area for none), so that what lies beneath it there need not be drawn. Asked
  // during each frame before anything is drawn.
  virtual IRECT OpaqueRect() const { return IsOpaque() ? GetRECT() : IRECT(); }
  virtual void SetDisabled(bool disable);
  bool IsDisabled() const { return mDisabled; }
  // Opacity the control draws with: reduced while disabled.
  float GetBlend() const { return mDisabled ? kDisabledBlend : 1.f; }

  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetRECT(const IRECT& bounds);
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  void SetTargetAndDrawRECTs(const IRECT& bounds);
  // True when the point lies in the target rectangle.
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }

  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  void SetTooltip(const char* text) { mTooltip = text ? text : ""; }
  const std::string& GetTooltip() const { return mTooltip; }
  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }
  void SetActionFunction(IActionFunction action) { mActionFunc = std::move(action); }

  IGraphics* GetUI() const { return mGraphics; }
  IEditorDelegate* GetDelegate() const { return mDelegate; }

private:
  friend class IGraphics;
  void AttachTo(IGraphics& graphics, IEditorDelegate& delegate, int tag, const char* group);

  struct BoundValue {
    int paramIdx = -1;
    double value = 0.0;
  };

  IRECT mRECT, mTargetRECT;
  std::vector<BoundValue> mVals;
  IActionFunction mActionFunc;
  std::string mTooltip, mGroup;
  int mTag = -1;
  bool mHidden = false, mDisabled = false, mMouseIsOver = false, mIgnoreMouse = false;
  bool mDirty = true;
  std::array<IRECT, kMaxDirtyParts> mDirtyParts;
  int mNumDirtyParts = 0;
  bool mHiddenSinceDraw = false; // hidden after the last drawing: its area still shows it
  IGraphics* mGraphics = nullptr;
  IEditorDelegate* mDelegate = nullptr;
};

} // namespace iplug::igraphics
