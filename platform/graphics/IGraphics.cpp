/*
 * Implements the editor's graphics core: it wires the plug-in's parameter and message feeds to
 * this editor, keeps the size and drawing scale within their limits and the window room, owns the
 * attached controls and collects the rectangles to redraw. Mouse and key events go first to an
 * active overlay, checked in the order dialog, popup menu, text entry, and otherwise to the
 * topmost control under the pointer. mCapture, mMouseOver and mHoverSinceMs are shared by the
 * mouse handlers and the tooltip timer. File prompts use the desktop's chooser or the in-window
 * dialog, and can end in a replace confirmation.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "DesktopOpener.h"
#include "FileChooser.h"
#include "FontStore.h"
#include "GradientRasterCache.h"
#include "IBasicControls.h"
#include "ICornerResizerControl.h"
#include "IDialogControl.h"
#include "IEditorDelegate.h"
#include "IParam.h"
#include "IPopupMenuControl.h"
#include "ITextEntryControl.h"
#include "ResourcePath.h"
#include "SVGRasterCache.h"
#include "SaveFileName.h"

namespace iplug::igraphics {

// Width and height are raised to kMinSize, and a scale that is not positive becomes 1. Both scale
// limits start at the drawing scale, so Resize cannot change the scale until SetScaleLimits widens
// them: scale 0 gives a drawing scale of 1 with limits [1, 1].
IGraphics::IGraphics(IEditorDelegate& delegate, int width, int height, int fps, float scale)
    : mDelegate(delegate), mWidth(std::max(width, kMinSize)), mHeight(std::max(height, kMinSize)), mFPS(fps),
      mDrawScale(scale > 0.f ? scale : 1.f), mMinScale(mDrawScale), mMaxScale(mDrawScale),
      mResourcePath(DefaultResourcePath()), mDialog(std::make_unique<IDialogControl>()),
      mFileChooser(std::make_unique<desktop::FileChooser>(desktop::DesktopSession::OfProcess())),
      mOpenings(std::make_unique<DesktopOpenings>()), mFonts(std::make_unique<FontStore>()),
      mSVGRasters(std::make_unique<SVGRasterCache>()), mGradientRasters(std::make_unique<GradientRasterCache>()),
      mMeasureCr(MakeMeasureContext()) {
  // The dialog gets tag -1, so FindControlByTag never returns it. It is not in mControls, so
  // events reach it only through GetActiveOverlay.
  mDialog->AttachTo(*this, mDelegate, -1, "");
  // Both feeds hold this pointer; the destructor clears them only while they still point here.
  mDelegate.SetParameterValueFeed(ValueFeed{this});
  mDelegate.SetControlMessageFeed(MessageFeed{this});
}

IGraphics::~IGraphics() {
  // A chooser still open is closed without an answer: its completion belongs to controls that
  // are about to go.
  mFileChooser->Abandon();
  // Another editor of the same plug-in may have connected since: leave its connection alone.
  if (auto* feed = mDelegate.GetParameterValueFeed().target<ValueFeed>(); feed && feed->graphics == this)
    mDelegate.SetParameterValueFeed(nullptr);
  if (auto* feed = mDelegate.GetControlMessageFeed().target<MessageFeed>(); feed && feed->graphics == this)
    mDelegate.SetControlMessageFeed(nullptr);
}

// A plain value is normalized through its parameter; an index the delegate does not know is
// dropped without reaching any control.
void IGraphics::ValueFeed::operator()(int paramIdx, double value, bool normalized) const {
  if (!normalized) {
    const IParam* p = graphics->mDelegate.GetParamFromUI(paramIdx);
    if (!p) return;
    value = p->ToNormalized(value);
  }
  graphics->SendParameterValueToControls(paramIdx, value);
}

void IGraphics::MessageFeed::operator()(int tag, int msgTag, int size, const void* data) const {
  graphics->SendControlMessage(tag, msgTag, size, data);
}

// Rounds half away from zero: width 301 at scale 1.5 is 451.5, giving 452 pixels.
int IGraphics::WindowWidth() const { return static_cast<int>(std::lround(static_cast<float>(mWidth) * mDrawScale)); }
int IGraphics::WindowHeight() const { return static_cast<int>(std::lround(static_cast<float>(mHeight) * mDrawScale)); }

IGraphics* CreatePlugGraphics(IEditorDelegate& delegate, int width, int height, int fps, float scale) {
  return new IGraphics(delegate, width, height, fps, scale);
}

// --- Size and scale ------------------------------------------------------------------------

void IGraphics::Resize(int width, int height, float scale) {
  // The scale is clamped before fitting, so the room can only lower it further.
  scale = std::clamp(scale, mMinScale, mMaxScale);
  // The scale is held only when the call changes the size alone; the room then cuts the size
  // instead of shrinking the scale.
  const bool keepScale = scale == mDrawScale && (width != mWidth || height != mHeight);
  // The fitted scale may drop below 1 only when the minimum scale is below 1.
  const EditorExtent fit = FitToRoom({width, height, scale}, std::min(mMinScale, 1.f), mWindowRoom, keepScale);
  width = std::max(fit.width, kMinSize);
  height = std::max(fit.height, kMinSize);
  scale = fit.scale;
  // Returning here leaves the raster caches and dirty state untouched when nothing changed.
  if (width == mWidth && height == mHeight && scale == mDrawScale) return;
  const bool sizeChanged = width != mWidth || height != mHeight;
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  mSVGRasters->Clear(); // rasters of the old scale are no longer drawn
  mGradientRasters->Clear();
  // The resizer's OnResize runs only for a size change, but OnRescale reaches it and every control
  // either way.
  if (sizeChanged && mCornerResizer) mCornerResizer->OnResize();
  for (auto& c : mControls) c->OnRescale();
  if (mCornerResizer) mCornerResizer->OnRescale();
  SetAllControlsDirty();
  if (mView) mView->OnGraphicsResized();
}

void IGraphics::SetWindowRoom(const WindowRoom& room) {
  // The refit runs at the current size and scale, so keepScale is false and a smaller room can
  // lower the scale.
  mWindowRoom = room;
  Resize(mWidth, mHeight, mDrawScale);
}

void IGraphics::SetScaleLimits(float minScale, float maxScale) {
  // The negated test also rejects NaN. The current drawing scale is not re-clamped to new limits
  // until the next Resize.
  if (!(minScale > 0.f) || maxScale < minScale) return;
  mMinScale = minScale;
  mMaxScale = maxScale;
}

void IGraphics::DragResize(float x, float y) {
  // The window grows from its top-left corner: the scale that puts the corner under the pointer.
  if (mResizerMode == EUIResizerMode::Scale) {
    // The pointer is in editor points at the current scale, so multiplying gives window pixels,
    // and dividing by the base size gives the new scale. For 400x300 at scale 1 with the pointer
    // at (500, 330), this is max(1.25, 1.1) = 1.25.
    const float px = x * mDrawScale, py = y * mDrawScale;
    const float scale = std::max(px / static_cast<float>(mWidth), py / static_cast<float>(mHeight));
    // The scale is rounded to hundredths, so small pointer moves do not resize on every drag
    // event.
    const float stepped = std::round(scale * 100.f) / 100.f;
    Resize(mWidth, mHeight, std::clamp(stepped, mMinScale, mMaxScale));
  } else {
    // In size mode the pointer position becomes the new size in points, truncated.
    Resize(static_cast<int>(x), static_cast<int>(y), mDrawScale);
  }
}

// --- Controls --------------------------------------------------------------------------------

IControl* IGraphics::AttachControl(IControl* control, int tag, const char* group) {
  // Ownership comes first, so a refused control is freed when `owned` goes out of scope.
  std::unique_ptr<IControl> owned(control);
  if (!owned) return nullptr;
  // Only non-negative tags must be unique; any number of controls may share a negative tag.
  if (tag >= 0 && FindControlByTag(tag)) return nullptr;
  owned->AttachTo(*this, mDelegate, tag, group);
  mControls.push_back(std::move(owned));
  // OnInit and OnResize run after the control is attached and stored, so they can reach the
  // graphics and delegate.
  control->OnInit();
  control->OnResize();
  control->SetDirty(false);
  return control;
}

void IGraphics::AttachBackgroundPanel(const IColor& color) {
  auto panel = std::make_unique<IPanelControl>(GetBounds(), color);
  panel->AttachTo(*this, mDelegate, -1, "");
  // Inserted at the front, it is drawn first and is the last candidate in GetMouseControl's
  // top-down search.
  mControls.insert(mControls.begin(), std::move(panel));
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode, bool layoutOnResize) {
  std::unique_ptr<ICornerResizerControl> owned(control);
  // A second resizer is freed through `owned` without touching the mode or the layout flag.
  if (!owned || mCornerResizer) return;
  mResizerMode = mode;
  mLayoutOnResize = layoutOnResize;
  mCornerResizer = std::move(owned);
  mCornerResizer->AttachTo(*this, mDelegate, -1, "");
  mCornerResizer->OnInit();
  mCornerResizer->OnResize();
  mCornerResizer->OnRescale();
}

void IGraphics::AttachTextEntryControl() {
  // Idempotent: a second call keeps the existing text entry.
  if (mTextEntry) return;
  mTextEntry = std::make_unique<ITextEntryControl>();
  mTextEntry->AttachTo(*this, mDelegate, -1, "");
}

void IGraphics::AttachPopupMenuControl(const IText& text, const IRECT& bounds) {
  // Idempotent: the first menu control's text and bounds stay.
  if (mPopupMenu) return;
  mPopupMenu = std::make_unique<IPopupMenuControl>(text, bounds);
  mPopupMenu->AttachTo(*this, mDelegate, -1, "");
}

IControl* IGraphics::GetControl(int idx) const {
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::FindControlByTag(int tag) const {
  if (tag < 0) return nullptr;
  for (auto& c : mControls)
    if (c->GetTag() == tag) return c.get();
  return nullptr;
}

void IGraphics::ForEachControl(const std::function<void(IControl&)>& func) const {
  for (auto& c : mControls) func(*c);
}

void IGraphics::ForEachControlInGroup(const char* group, const std::function<void(IControl&)>& func) const {
  // A null group matches controls whose group is empty.
  const std::string name = group ? group : "";
  for (auto& c : mControls)
    if (c->GetGroup() == name) func(*c);
}

void IGraphics::SendParameterValueToControls(int paramIdx, double normalizedValue) {
  // Every value slot is checked, so a control bound to the parameter on two slots hears the value
  // twice.
  for (auto& c : mControls)
    for (int v = 0; v < c->NVals(); ++v)
      if (c->GetParamIdx(v) == paramIdx) c->SetValueFromDelegate(normalizedValue, v);
}

void IGraphics::SendControlMessage(int tag, int msgTag, int dataSize, const void* data) {
  if (IControl* c = FindControlByTag(tag)) c->OnDelegateMessage(msgTag, dataSize, data);
}

void IGraphics::EnableTooltips(bool enable) {
  mTooltipsEnabled = enable;
  if (!enable) HideTooltip();
}

// --- Redrawing -------------------------------------------------------------------------------

std::vector<IRECT> IGraphics::GetDirtyRects() const {
  std::vector<IRECT> rects;
  const IRECT bounds = GetBounds();
  auto inside = [](const IRECT& a, const IRECT& b) { return a.L >= b.L && a.T >= b.T && a.R <= b.R && a.B <= b.B; };
  // Each rectangle is clipped to the editor first. One that lies inside a listed rectangle is
  // dropped; one that contains a listed rectangle replaces the first such entry and stops there.
  auto add = [&](const IRECT& r) {
    const IRECT clipped = r.Intersect(bounds);
    if (!clipped.HasArea()) return;
    // A rectangle inside one already listed adds nothing (a control over its panel).
    for (IRECT& listed : rects) {
      if (inside(clipped, listed)) return;
      if (inside(listed, clipped)) {
        listed = clipped;
        return;
      }
    }
    rects.push_back(clipped);
  };
  // Regions marked directly go in first, so control rectangles inside them add nothing.
  add(mExtraDirty);
  for (auto& c : mControls) {
    if (!c->NeedsRedraw()) continue;
    // A wholly dirty control adds its rectangle; otherwise only the parts it reports as dirty are
    // added.
    if (c->IsDirty()) add(c->GetRECT());
    else
      for (const IRECT& part : c->DirtyParts()) add(part);
  }
  // The widgets outside mControls are padded by one point, which covers the edge pixels their
  // drawing may touch.
  for (IControl* c : {static_cast<IControl*>(mTextEntry.get()), static_cast<IControl*>(mPopupMenu.get()),
                      static_cast<IControl*>(mDialog.get()), static_cast<IControl*>(mCornerResizer.get())})
    if (c && c->IsDirty()) add(c->GetRECT().GetPadded(1.f));
  // With more than kMaxDirtyRects rectangles, they are all replaced by their union; 33 scattered
  // rectangles become one bounding box.
  if (rects.size() > kMaxDirtyRects) {
    IRECT all;
    for (const IRECT& r : rects) all = all.Union(r);
    rects.assign(1, all);
  }
  return rects;
}

bool IGraphics::IsDirty(IRECT& region) const {
  region = IRECT();
  for (const IRECT& r : GetDirtyRects()) region = region.Union(r);
  return region.HasArea();
}

void IGraphics::SetAllControlsDirty() { SetRegionDirty(GetBounds()); }

void IGraphics::OnTimer(double nowMs) {
  // The chooser and opener are polled before the tooltip checks, so their answers arrive even with
  // tooltips off.
  mFileChooser->Poll();
  mOpenings->Poll();
  if (!mTooltipsEnabled || !mMouseOver || mMouseOver->GetTooltip().empty()) return;
  // No tooltip over a menu, a dialog or a text entry, nor while a drag lasts; the rest that
  // shows one starts again when they end.
  if (mCapture || mResizingInProcess || GetActiveOverlay()) {
    HideTooltip();
    mHoverSinceMs = -1.0;
    return;
  }
  // The first tick over a control starts the hover clock (-1 means not started). The tooltip shows
  // on a later tick once kTooltipDelayMs has passed, and only if none is shown yet.
  if (mHoverSinceMs < 0.0) {
    mHoverSinceMs = nowMs;
  } else if (mShownTooltip.empty() && nowMs - mHoverSinceMs >= kTooltipDelayMs) {
    ShowTooltip(mMouseOver->GetTooltip());
  }
}

// --- Mouse and keys --------------------------------------------------------------------------

IControl* IGraphics::GetActiveOverlay() const {
  // The dialog is checked first, so it takes events even when a menu or text entry is also active.
  if (mDialog->IsOpen()) return mDialog.get();
  if (mPopupMenu && mPopupMenu->IsOpen()) return mPopupMenu.get();
  if (mTextEntry && mTextEntry->IsActive()) return mTextEntry.get();
  return nullptr;
}

IControl* IGraphics::GetMouseControl(float x, float y) const {
  // The corner resizer is hit-tested before every control; the rest are searched from the last
  // attached, which lies on top.
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y)) return mCornerResizer.get();
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl& c = **it;
    if (c.IsHidden() || c.IsDisabled() || c.GetIgnoreMouse()) continue;
    if (c.IsHit(x, y)) return &c;
  }
  return nullptr;
}

int IGraphics::GetParamIdxAt(float x, float y) const {
  if (GetActiveOverlay()) return -1;
  const IControl* control = GetMouseControl(x, y);
  return control ? control->GetParamIdx() : -1;
}

void IGraphics::UpdateHover(IControl* control, float x, float y, const IMouseMod& mod) {
  mMouseX = x;
  mMouseY = y;
  // A change of hovered control restarts the tooltip delay and hides the old tooltip.
  if (control != mMouseOver) {
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = control;
    mHoverSinceMs = -1.0;
    HideTooltip();
  }
  if (mMouseOver) mMouseOver->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (IControl* overlay = GetActiveOverlay()) {
    overlay->OnMouseDown(x, y, mod);
    // A click that ended the text entry outside it also reaches the control beneath.
    if (overlay != mTextEntry.get() || mTextEntry->IsActive()) return;
  }
  HideTooltip();
  mHoverSinceMs = -1.0;
  mMouseX = x;
  mMouseY = y;
  // Capture goes to whatever is under the pointer, possibly nothing; drags and the mouse-up follow
  // it.
  mCapture = GetMouseControl(x, y);
  if (mCapture) mCapture->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
  IControl* captured = mCapture;
  // Capture is cleared before OnMouseUp, so a control that opens a widget from its mouse-up does
  // not see itself as captured.
  mCapture = nullptr;
  if (captured) captured->OnMouseUp(x, y, mod);
  if (mResizingInProcess) {
    mResizingInProcess = false;
    // Ending a resize drag marks the resizer so it is redrawn out of its dragging look.
    if (mCornerResizer) mCornerResizer->SetDirty(false);
  }
  // A drag may end over another control than it began on: that one is under the pointer now.
  if (mMouseOverEnabled && !GetActiveOverlay() && GetBounds().Contains(x, y))
    UpdateHover(GetMouseControl(x, y), x, y, IMouseMod{});
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
  // A resize drag is applied first; the captured control then hears the same drag.
  if (mResizingInProcess) DragResize(x, y);
  if (mCapture) {
    mMouseX = x;
    mMouseY = y;
  }
  if (mCapture) mCapture->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  if (IControl* overlay = GetActiveOverlay()) {
    // An overlay treats a double click as a mouse down.
    overlay->OnMouseDown(x, y, mod);
    return;
  }
  mCapture = GetMouseControl(x, y);
  if (mCapture) mCapture->OnMouseDoubleClick(x, y, mod);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
  if (IControl* overlay = GetActiveOverlay()) {
    overlay->OnMouseOver(x, y, mod);
    return;
  }
  if (mMouseOverEnabled) UpdateHover(GetMouseControl(x, y), x, y, mod);
}

void IGraphics::OnMouseOut() { EndHover(); }

void IGraphics::EndHover() {
  if (mMouseOver) mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
  mHoverSinceMs = -1.0;
  HideTooltip();
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float delta) {
  if (GetActiveOverlay()) return;
  if (IControl* c = GetMouseControl(x, y)) c->OnMouseWheel(x, y, mod, delta);
}

bool IGraphics::OnKeyDown(float x, float y, const IKeyPress& key) {
  if (IControl* overlay = GetActiveOverlay()) return overlay->OnKeyDown(x, y, key);
  if (IControl* c = GetMouseControl(x, y)) return c->OnKeyDown(x, y, key);
  return false;
}

bool IGraphics::OnDrop(float x, float y, const char* path) {
  IControl* c = GetActiveOverlay() ? nullptr : GetMouseControl(x, y);
  // A null or empty path, a point with no control, or an overlay taking the mouse all lead to
  // refusal.
  if (path && *path && c && c->TakesDrops()) {
    c->OnDrop(path);
    return true;
  }
  // The refusal message appears only when text was set, and never stacks on an open dialog.
  if (!mDropRefusalText.empty() && !IsDialogOpen()) ShowMessageBox(mDropRefusalTitle.c_str(), mDropRefusalText.c_str());
  return false;
}

// --- In-window widgets -----------------------------------------------------------------------

void IGraphics::CreateTextEntry(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx) {
  if (!mTextEntry) return;
  // The pressed control is released and hover ended first. An entry already open is ended with
  // `true` before the new one begins.
  ReleaseMouseCapture();
  EndHover();
  if (mTextEntry->IsActive()) mTextEntry->End(true);
  mTextEntry->Begin(caller, text, bounds, str, valIdx);
}

void IGraphics::ShowPopupMenu(IPopupMenu& menu, const IRECT& bounds, IControl* caller, int valIdx) {
  // Without a menu control or with an empty menu, the caller hears a dismissal at once.
  if (!mPopupMenu || menu.NItems() == 0) {
    if (caller) caller->OnPopupMenuSelection(nullptr, valIdx);
    return;
  }
  ReleaseMouseCapture();
  EndHover();
  if (mPopupMenu->IsOpen()) mPopupMenu->Dismiss();
  mPopupMenu->Open(menu, bounds, caller, valIdx);
}

void IGraphics::ReleaseMouseCapture() {
  // The pressed control hears its mouse-up before the widget takes the mouse, so the release
  // of the button that opened the widget cannot reach it a second time or end up nowhere.
  if (IControl* captured = mCapture) {
    mCapture = nullptr;
    captured->OnMouseUp(mMouseX, mMouseY, IMouseMod{});
  }
}

bool IGraphics::IsPopupMenuOpen() const { return mPopupMenu && mPopupMenu->IsOpen(); }

void IGraphics::ShowMessageBox(const char* title, const char* text, EMsgBoxType type,
                               std::function<void(EMsgBoxResult)> completion) {
  // The completion is moved into the dialog; with the default it is empty and no answer is
  // delivered.
  ReleaseMouseCapture();
  EndHover();
  mDialog->ShowMessage(title, text, type, std::move(completion));
}

void IGraphics::PromptForFile(EFileAction action, const char* directory, const char* extension,
                              std::function<void(const std::string&)> completion, const char* fileTypeName) {
  ReleaseMouseCapture();
  desktop::FileChooserRequest request;
  request.save = action == EFileAction::Save;
  request.folder = directory ? directory : "";
  request.extension = extension ? extension : "";
  // Without a type name the extension is used: "wav" gives "wav file" and the title "Save wav
  // file".
  request.typeName = fileTypeName && *fileTypeName ? fileTypeName : request.extension + " file";
  request.title = (request.save ? "Save " : "Load ") + request.typeName;
  if (mView) request.parentWindow = mView->ChooserParentWindow();
  // A file saved gets its type's extension, whichever way its name was chosen. A name changed so
  // may meet a file nobody was asked about replacing, and the typed field asks nothing itself.
  auto finish = [this, save = request.save, extension = request.extension,
                 completion = std::move(completion)](const std::string& chosen, bool replaceAsked) {
    // Only a save gets the extension added; an opened path passes through unchanged.
    const std::string path = save ? desktop::WithSaveExtension(chosen, extension) : chosen;
    std::error_code error;
    // The error_code overload does not throw, and an error counts as not existing. Confirmation is
    // asked when the extension changed the name, or when the chooser asked nothing about
    // replacing.
    if (save && !path.empty() && (path != chosen || !replaceAsked) && std::filesystem::exists(path, error)) {
      ConfirmReplace(path, completion);
    } else if (completion) {
      completion(path);
    }
  };
  // Where the desktop has no chooser, the path is typed in the editor.
  auto typedPath = [this, action, folder = request.folder, extension = request.extension, finish] {
    // The dialog's answer passes `false`, because the typed field never asks about replacing.
    mDialog->ShowFilePrompt(action, folder, extension, [finish](const std::string& path) { finish(path, false); });
  };
  // The desktop's choosers ask before replacing the file they name.
  auto chosen = [finish](const std::string& path) { finish(path, true); };
  // typedPath is also handed to Ask as its fallback. When Ask refuses at once, the prompt opens in
  // the editor immediately.
  if (!mFileChooser->Ask(std::move(request), std::move(chosen), typedPath)) typedPath();
}

void IGraphics::ConfirmReplace(const std::string& path, const std::function<void(const std::string&)>& completion) {
  std::string text = "\"";
  // rfind returns npos when there is no '/', and npos + 1 wraps to 0, so the whole path is shown.
  text += path.substr(path.rfind('/') + 1);
  text += "\" already exists.\nReplace it?";
  ShowMessageBox("Replace file", text.c_str(), EMsgBoxType::OKCancel, [path, completion](EMsgBoxResult result) {
    // OK passes the path on; Cancel passes the empty path, which is the same answer as a cancelled
    // chooser.
    if (completion) completion(result == EMsgBoxResult::OK ? path : std::string());
  });
}

void IGraphics::SetDesktopSession(const desktop::DesktopSession& session) {
  // A chooser open in the old session is abandoned before the switch, so its answer never arrives.
  mFileChooser->Abandon();
  mFileChooser->SetSession(session);
}

bool IGraphics::IsFileChooserOpen() const { return mFileChooser->IsAsking(); }

void IGraphics::CloseFileChooser() { mFileChooser->Abandon(); }

bool IGraphics::IsDialogOpen() const { return mDialog->IsOpen(); }

std::string IGraphics::DialogTitle() const { return IsDialogOpen() ? mDialog->GetTitle() : std::string(); }

bool IGraphics::WantsKeyboard() const {
  return IsDialogOpen() || IsPopupMenuOpen() || (mTextEntry && mTextEntry->IsActive());
}

bool IGraphics::OpenURL(const char* url, std::function<void()> onFailure) {
  // A null address returns false without starting the opener.
  return url && mOpenings->Open(url, std::move(onFailure));
}

void IGraphics::HideMouseCursor(bool hide, bool lock) {
  // Repeated calls with the same state do not reach the view. The flag changes even without a
  // view, and SetView resets it.
  if (hide == mCursorHidden) return;
  mCursorHidden = hide;
  if (mView) mView->HideCursor(hide, lock);
}

void IGraphics::SetCursor(ECursor cursor) {
  if (mView) mView->SetCursor(cursor);
}

} // namespace iplug::igraphics
