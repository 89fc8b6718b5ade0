#pragma once
// The editor's graphics: owns the attached controls, routes mouse and keyboard events to them,
// tracks what needs redrawing and draws through Cairo at the drawing scale. Coordinates given to
// and taken from it are editor points; a back end (the X11 view, or the headless renderer)
// turns them into pixels. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphicsStructs.h"
#include "ILayer.h"
#include "IPopupMenu.h"
#include "ISVG.h"
#include "IVStyle.h"
#include "ScreenFit.h"

typedef struct _cairo cairo_t;

namespace iplug {
class IEditorDelegate;
}

namespace iplug::desktop {
class FileChooser;
struct DesktopSession;
} // namespace iplug::desktop

namespace iplug::igraphics {

class DesktopOpenings;
class FontStore;
class GradientRasterCache;
class SVGRasterCache;
class ICornerResizerControl;
class IPopupMenuControl;
class ITextEntryControl;
class IDialogControl;

enum class EUIResizerMode { Scale, Size };
enum class EMsgBoxType { OK, OKCancel };
enum class EMsgBoxResult { OK, Cancel };
enum class EFileAction { Open, Save };

// What the graphics needs of the window that shows it.
class IGraphicsView {
public:
  virtual ~IGraphicsView() = default;
  // The editor's size or drawing scale changed: the window follows.
  virtual void OnGraphicsResized() = 0;
  virtual void SetCursor(ECursor cursor) = 0;
  // Hides the pointer while a control is dragged, or shows it again. With `lock`, showing puts
  // the pointer back where it was hidden.
  virtual void HideCursor(bool hide, bool lock) = 0;
  // The window a file chooser belongs to, in the desktop portal's form ("x11:<hex id>"); empty
  // when there is none.
  virtual std::string ChooserParentWindow() const { return {}; }
};

class IGraphics {
public:
  static constexpr int kMinSize = 16;
  static constexpr double kTooltipDelayMs = 600.0;

  IGraphics(IEditorDelegate& delegate, int width, int height, int fps, float scale);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IEditorDelegate& GetDelegate() const { return mDelegate; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  // Size of the window in pixels at the drawing scale.
  int WindowWidth() const;
  int WindowHeight() const;
  IRECT GetBounds() const { return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }

  // Size and drawing scale; the scale is kept within the limits, and the window within the room
  // the desktop gives it (SetWindowRoom): a scale that would not fit becomes the largest that
  // does, though never below the smaller of the minimum scale and 1, and a size change at an
  // unchanged scale is cut to the room. Controls keep their rectangles; every control hears
  // OnRescale, the corner resizer also OnResize.
  void Resize(int width, int height, float scale);
  // The room for the window, in window units (pixels of the host's content scale 1); the editor
  // is fitted into it at once.
  void SetWindowRoom(const WindowRoom& room);
  const WindowRoom& GetWindowRoom() const { return mWindowRoom; }
  void SetScaleLimits(float minScale, float maxScale);
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  EUIResizerMode GetResizerMode() const { return mResizerMode; }
  void SetResizerMode(EUIResizerMode mode) { mResizerMode = mode; }
  bool GetResizingInProcess() const { return mResizingInProcess; }
  void SetResizingInProcess(bool resizing) { mResizingInProcess = resizing; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }

  // A new view starts with the pointer shown.
  void SetView(IGraphicsView* view) {
    mView = view;
    mCursorHidden = false;
  }
  // Folder the fonts and pictures are loaded from.
  void SetResourcePath(std::string path) { mResourcePath = std::move(path); }
  const std::string& GetResourcePath() const { return mResourcePath; }

  // --- Controls -----------------------------------------------------------------------------
  // Takes ownership. A tag already registered is refused: the control is freed and nullptr
  // returned. Controls attached later lie above those attached earlier.
  IControl* AttachControl(IControl* control, int tag = -1, const char* group = "");
  // A solid panel over the whole editor, under every other control, ignoring the mouse.
  void AttachBackgroundPanel(const IColor& color);
  // Takes ownership; a second resizer on the same graphics is refused and freed.
  void AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode, bool layoutOnResize);
  void AttachTextEntryControl();
  void AttachPopupMenuControl(const IText& text, const IRECT& bounds);
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  IControl* FindControlByTag(int tag) const;
  void ForEachControl(const std::function<void(IControl&)>& func) const;
  void ForEachControlInGroup(const char* group, const std::function<void(IControl&)>& func) const;
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  IPopupMenuControl* GetPopupMenuControl() const { return mPopupMenu.get(); }
  ITextEntryControl* GetTextEntryControl() const { return mTextEntry.get(); }

  // Values from the plug-in side to every control bound to the parameter.
  void SendParameterValueToControls(int paramIdx, double normalizedValue);
  void SendControlMessage(int tag, int msgTag, int dataSize, const void* data);

  bool SupportsMultiTouch() const { return false; }
  void EnableMultiTouch(bool /*enable*/) {}
  void EnableMouseOver(bool enable) { mMouseOverEnabled = enable; }
  void EnableTooltips(bool enable);
  bool TooltipsEnabled() const { return mTooltipsEnabled; }
  // The tooltip shown at the moment, empty when none.
  const std::string& GetShownTooltip() const { return mShownTooltip; }
  // Where it shows, in points: inside the window, its lines no wider than the window allows.
  const IRECT& GetShownTooltipRect() const { return mTooltipRect; }
  const std::vector<std::string>& GetShownTooltipLines() const { return mTooltipLines; }

  // --- Redrawing ----------------------------------------------------------------------------
  static constexpr size_t kMaxDirtyRects = 32;
  // The rectangles to redraw, in editor points: one per dirty control (and one for regions
  // marked dirty directly), so controls far apart do not cost the area between them. Beyond
  // kMaxDirtyRects they are joined into one. Empty when nothing is dirty.
  std::vector<IRECT> GetDirtyRects() const;
  // True when something must be redrawn; `region` receives the extent of all of it.
  bool IsDirty(IRECT& region) const;
  void SetAllControlsDirty();
  void SetRegionDirty(const IRECT& region) { mExtraDirty = mExtraDirty.Union(region); }
  // Draws the regions into a Cairo context whose origin is the window's top-left pixel; nothing
  // outside them is touched.
  void Draw(cairo_t* cr, const std::vector<IRECT>& regions);
  void Draw(cairo_t* cr, const IRECT& region) { Draw(cr, std::vector<IRECT>{region}); }
  // The periodic tick of the back end (monotonic milliseconds): tooltips, and the answers of
  // the file chooser and the desktop's opener.
  void OnTimer(double nowMs);

  // --- Events from the back end, in editor points -------------------------------------------
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
  bool OnKeyDown(float x, float y, const IKeyPress& key);
  // A file dropped from the desktop (`path` null for a drop that is not a file). The control at
  // the point takes it when it takes drops; otherwise the drop is refused with the message set
  // by SetDropRefusal. True when a control took it.
  bool OnDrop(float x, float y, const char* path);
  void SetDropRefusal(std::string title, std::string text) {
    mDropRefusalTitle = std::move(title);
    mDropRefusalText = std::move(text);
  }
  IControl* GetMouseCapture() const { return mCapture; }
  IControl* GetMouseOverControl() const { return mMouseOver; }
  // The parameter of the control a click at this point would reach, -1 when there is none or an
  // in-window widget (menu, text entry, dialog) takes the mouse.
  int GetParamIdxAt(float x, float y) const;

  // --- In-window widgets --------------------------------------------------------------------
  void CreateTextEntry(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx = 0);
  // Shows the menu; the caller hears OnPopupMenuSelection with the menu holding the chosen
  // item, or with nullptr when the menu is dismissed.
  void ShowPopupMenu(IPopupMenu& menu, const IRECT& bounds, IControl* caller, int valIdx = 0);
  bool IsPopupMenuOpen() const;
  void ShowMessageBox(const char* title, const char* text, EMsgBoxType type = EMsgBoxType::OK,
                      std::function<void(EMsgBoxResult)> completion = nullptr);
  // Asks for a file path with the desktop's file chooser, or inside the editor where the
  // desktop has none. The desktop's chooser runs beside the editor: its answer arrives in a later
  // OnTimer. The completion gets the chosen path, or the empty path when the chooser was
  // cancelled or failed; it never runs once the graphics is gone, nor for a prompt replaced by a
  // newer one. `fileTypeName` names the file type in the chooser's title and filter.
  void PromptForFile(EFileAction action, const char* directory, const char* extension,
                     std::function<void(const std::string&)> completion, const char* fileTypeName = nullptr);
  // Where PromptForFile looks for the desktop's choosers (the process's session by default).
  void SetDesktopSession(const desktop::DesktopSession& session);
  // True while the desktop's file chooser is open for this editor.
  bool IsFileChooserOpen() const;
  // Ends the desktop's file chooser still open, without an answer (the editor's window went).
  void CloseFileChooser();
  bool IsDialogOpen() const;
  // The open dialog's title; empty while none is open.
  std::string DialogTitle() const;
  // True while an in-window widget reads the keyboard.
  bool WantsKeyboard() const;
  // Opens an https address or an existing absolute path with the desktop's opener, without
  // waiting for it. False when refused or when no opener could be started; an opener that
  // starts but then fails is told later, in OnTimer, through `onFailure` (never once the
  // graphics is gone).
  bool OpenURL(const char* url, std::function<void()> onFailure = nullptr);
  void SetCursor(ECursor cursor);
  // Controls that drag a value hide the pointer from mouse down to mouse up; `lock` returns it
  // to where the drag began when it shows again.
  void HideMouseCursor(bool hide = true, bool lock = true);
  bool IsCursorHidden() const { return mCursorHidden; }

  // --- Drawing (only inside Draw) -----------------------------------------------------------
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float blend = 1.f, float thickness = 1.f);
  void DrawRect(const IColor& color, const IRECT& r, float blend = 1.f, float thickness = 1.f);
  void FillRect(const IColor& color, const IRECT& r, float blend = 1.f);
  void DrawRoundRect(const IColor& color, const IRECT& r, float cornerRadius, float blend = 1.f, float thickness = 1.f);
  void FillRoundRect(const IColor& color, const IRECT& r, float cornerRadius, float blend = 1.f);
  // Angles in degrees, 0 at the top, growing clockwise.
  void DrawArc(const IColor& color, float cx, float cy, float radius, float a1, float a2, float blend = 1.f,
               float thickness = 1.f);
  void FillArc(const IColor& color, float cx, float cy, float radius, float a1, float a2, float blend = 1.f);
  void DrawCircle(const IColor& color, float cx, float cy, float radius, float blend = 1.f, float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float radius, float blend = 1.f);

  void PathClear();
  void PathMoveTo(float x, float y);
  void PathLineTo(float x, float y);
  void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void PathClose();
  void PathRect(const IRECT& r);
  void PathRoundRect(const IRECT& r, float cornerRadius);
  void PathArc(float cx, float cy, float radius, float a1, float a2);
  void PathCircle(float cx, float cy, float radius);
  // Fill and stroke consume the path.
  void PathFill(const IFillPattern& pattern, float blend = 1.f);
  void PathStroke(const IFillPattern& pattern, float thickness, float blend = 1.f);
  // Restricts drawing to the rectangle (an empty rectangle lifts the restriction) until the
  // current control finishes drawing.
  void PathClipRegion(const IRECT& r = IRECT());

  bool LoadFont(const char* fontID, const char* fileName);
  void DrawText(const IText& text, const char* str, const IRECT& bounds, float blend = 1.f);
  // Returns the width; `bounds` becomes the text's box aligned as the style says within the
  // given rectangle.
  float MeasureText(const IText& text, const char* str, IRECT& bounds) const;

  // --- Layers (only inside Draw) -------------------------------------------------------------
  // True when the layer holds pixels of `bounds` at the present device scale.
  bool IsLayerCurrent(const ILayer& layer, const IRECT& bounds) const;
  // True when the frame draws all of `r` for the control being drawn (none of it lies under an
  // opaque part of a control above), so that what lies under it is of this frame.
  bool IsDrawnWhole(const IRECT& r) const;
  // Sends the drawing calls that follow, until EndLayer, into the layer, cleared (or, for an
  // opaque layer, taken from the window) and covering `bounds`. With a `base` current for the
  // same bounds, the layer starts as a copy of it instead: what seldom changes, drawn once,
  // under what changes often. Layers do not nest.
  void StartLayer(ILayer& layer, const IRECT& bounds, const ILayer* base = nullptr);
  // Like StartLayer for a current layer, but clears and draws only `part` of it. An opaque layer
  // that may scroll starts the part from what it started from when filled whole, not from the
  // window, so its parts may be drawn in any frame.
  void StartLayerPart(ILayer& layer, const IRECT& part);
  void EndLayer();
  // The pixels of the part of the layer being drawn (empty outside StartLayer..EndLayer). What
  // was drawn through paths before is in them; what is written to them shows once the layer ends.
  ILayerPixels LayerPixels();
  // Moves a current layer's pixels left by `dx` points; the columns it uncovers on the right
  // turn transparent. False (and nothing moved) unless dx is a whole number of pixels and the
  // layer may scroll (see ILayer::SetOpaque): CanScrollLayer tells beforehand.
  bool ScrollLayer(ILayer& layer, float dx);
  // Whether ScrollLayer would move the layer by `dx` points.
  bool CanScrollLayer(const ILayer& layer, float dx) const;
  // Composites the layer (only `part` of it when given) at its place.
  void DrawLayer(const ILayer& layer, const IRECT& part = IRECT(), float blend = 1.f);

  // Loads (once per graphics) a picture from the resources; invalid when missing.
  ISVG LoadSVG(const char* fileName, const char* units = "px", float dpi = 72.f);
  void DrawSVG(const ISVG& svg, const IRECT& bounds, float blend = 1.f);

private:
  // The plug-in's way into this editor's controls while it exists.
  struct ValueFeed {
    IGraphics* graphics;
    void operator()(int paramIdx, double value, bool normalized) const;
  };
  struct MessageFeed {
    IGraphics* graphics;
    void operator()(int tag, int msgTag, int size, const void* data) const;
  };

  void SetTextFont(cairo_t* cr, const IText& text) const;
  void ReleaseMouseCapture();
  // Asks whether the existing file at `path` may be replaced; the completion gets the path, or
  // the empty path when the answer is no.
  void ConfirmReplace(const std::string& path, const std::function<void(const std::string&)>& completion);
  IControl* GetMouseControl(float x, float y) const;
  IControl* GetActiveOverlay() const;
  void UpdateHover(IControl* control, float x, float y, const IMouseMod& mod);
  // No control is hovered any more (the pointer left, or a menu, dialog or text entry took it):
  // its tooltip goes.
  void EndHover();
  void DragResize(float x, float y);
  // Draws the control clipped to `regions` (those of the frame it may touch) and to its
  // rectangle, grown by `reach` points, unless they miss it.
  void DrawControl(IControl& control, const std::vector<IRECT>& regions, float reach = 0.f);
  // The rectangle grown to the pixels it touches at the drawing scale.
  IRECT OnWholePixels(const IRECT& r) const;
  // The frame's regions less the opaque parts of the controls drawn after the control at `index`
  // (mOpaqueAbove): what of it can show.
  void ShownRegions(size_t index, std::vector<IRECT>& regions) const;
  void DrawTooltip();
  void ApplySource(const IColor& color, float blend);
  // `stroke`: the path is about to be stroked with the line width already set, not filled.
  void ApplyPattern(const IFillPattern& pattern, float blend, bool stroke = false);
  // Sets a linear gradient as a raster of its pixels over the rectangle of the control being
  // drawn and the path; false when the gradient is better drawn by Cairo (rotated drawing, a
  // first use, a huge area).
  bool ApplyGradientRaster(const IFillPattern& pattern, float blend, bool stroke);
  void ClipToRegions(const IRECT& r);
  void BeginLayerPart(ILayer& layer, const IRECT& part, bool clear);
  // Lays the text out beside the pointer and marks its area for drawing; hiding marks the area
  // it took, wherever the pointer has gone since.
  void ShowTooltip(const std::string& text);
  void HideTooltip();

  IEditorDelegate& mDelegate;
  int mWidth, mHeight, mFPS;
  float mDrawScale;
  float mMinScale = 1.f, mMaxScale = 1.f;
  WindowRoom mWindowRoom;
  EUIResizerMode mResizerMode = EUIResizerMode::Scale;
  bool mResizingInProcess = false;
  bool mLayoutOnResize = false;
  IGraphicsView* mView = nullptr;
  std::string mResourcePath;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<ITextEntryControl> mTextEntry;
  std::unique_ptr<IPopupMenuControl> mPopupMenu;
  std::unique_ptr<IDialogControl> mDialog;
  std::unique_ptr<desktop::FileChooser> mFileChooser;
  std::unique_ptr<DesktopOpenings> mOpenings;
  std::string mDropRefusalTitle, mDropRefusalText;

  IControl* mCapture = nullptr;
  IControl* mMouseOver = nullptr;
  bool mMouseOverEnabled = false;
  bool mCursorHidden = false;
  bool mTooltipsEnabled = false;
  float mMouseX = 0.f, mMouseY = 0.f;
  double mHoverSinceMs = -1.0;
  std::string mShownTooltip;
  std::vector<std::string> mTooltipLines;
  IRECT mTooltipRect;
  IRECT mExtraDirty;

  struct CairoDeleter {
    void operator()(cairo_t* cr) const;
  };
  // Measures text outside drawing (layout runs at attachment).
  static std::unique_ptr<cairo_t, CairoDeleter> MakeMeasureContext();

  std::unique_ptr<FontStore> mFonts;
  std::map<std::string, ISVG> mSVGs;
  std::unique_ptr<SVGRasterCache> mSVGRasters;
  std::unique_ptr<GradientRasterCache> mGradientRasters;
  std::unique_ptr<cairo_t, CairoDeleter> mMeasureCr;
  cairo_t* mCr = nullptr; // the context of the drawing under way
  // The rectangle of the control being drawn, and the clip it set (PathClipRegion); no area
  // outside DrawControl.
  IRECT mDrawingControlRect, mControlClip;
  std::vector<IRECT> mDrawRegions;
  // The opaque parts of the controls shown (OpaqueRect, on whole pixels), found at each Draw.
  struct OpaqueCover {
    size_t index;
    IRECT rect;
  };
  std::vector<OpaqueCover> mOpaqueAbove;
  // The regions the control being drawn is clipped to: the frame's, less what covers it.
  std::vector<IRECT> mControlRegions;
  // While a layer is drawn: the window's context and the part of the layer drawn in.
  cairo_t* mWindowCr = nullptr;
  ILayer* mActiveLayer = nullptr;
  IRECT mLayerPart;
};

// The editor's graphics for a plug-in: what the plug-in's graphics factory returns. The caller
// (the editor view) owns the result.
IGraphics* CreatePlugGraphics(IEditorDelegate& delegate, int width, int height, int fps, float scale);

} // namespace iplug::igraphics
