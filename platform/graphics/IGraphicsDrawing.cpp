// IGraphics' drawing: Cairo paths, fills, text through FreeType faces and SVG pictures.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "FontStore.h"
#include "GradientRasterCache.h"
#include "ICornerResizerControl.h"
#include "IDialogControl.h"
#include "IGraphics.h"
#include "IPopupMenuControl.h"
#include "ITextEntryControl.h"
#include "SVGDocument.h"
#include "SVGRasterCache.h"
#include "TextWrap.h"

namespace iplug::igraphics {

namespace {

double ToRadians(float degreesFromTop) {
  return (static_cast<double>(degreesFromTop) - 90.0) * std::numbers::pi / 180.0;
}

void SetColor(cairo_t* cr, const IColor& c, float blend) {
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * std::clamp(blend, 0.f, 1.f));
}

void RoundRectPath(cairo_t* cr, const IRECT& r, float radius) {
  const double rad = std::min<double>(radius, 0.5 * std::min(r.W(), r.H()));
  if (rad <= 0.0) {
    cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
    return;
  }
  const double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.R - rad, r.T + rad, rad, -pi / 2, 0);
  cairo_arc(cr, r.R - rad, r.B - rad, rad, 0, pi / 2);
  cairo_arc(cr, r.L + rad, r.B - rad, rad, pi / 2, pi);
  cairo_arc(cr, r.L + rad, r.T + rad, rad, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// Metrics must not depend on the drawing scale: no hinting of outlines or advances.
void SetUnhintedFontOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// Text too wide for its room shrinks to this share of its size at most before it is shortened;
// a text made to fit keeps this far (points) from the room's edges, so that no glyph touches them.
constexpr double kSmallestTextFit = 0.7, kFitMargin = 0.99;
constexpr float kTextInset = 1.f;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Removes the last UTF-8 character.
void DropLastCharacter(std::string& s) {
  while (!s.empty()) {
    const auto byte = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((byte & 0xC0u) != 0x80u) break; // a character's first byte
  }
}

constexpr IColor kTooltipBG{235, 32, 32, 34};
constexpr IColor kTooltipFG{255, 235, 235, 235};

// Space between a tooltip's text and its edge, and between it and the window's edge.
constexpr float kTooltipPadX = 6.f, kTooltipPadY = 4.f, kTooltipMargin = 4.f;

IText TooltipText() {
  IText t;
  t.size = 13.f;
  t.fgColor = kTooltipFG;
  t.font = "Roboto-Regular";
  t.align = EAlign::Near;
  t.valign = EVAlign::Top;
  return t;
}

} // namespace

void IGraphics::CairoDeleter::operator()(cairo_t* cr) const { cairo_destroy(cr); }

std::unique_ptr<cairo_t, IGraphics::CairoDeleter> IGraphics::MakeMeasureContext() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);
  SetUnhintedFontOptions(cr);
  return std::unique_ptr<cairo_t, CairoDeleter>(cr);
}

// --- Frame ------------------------------------------------------------------------------------

void IGraphics::Draw(cairo_t* cr, const std::vector<IRECT>& regions) {
  const double s = mDrawScale;
  // Whole pixels, so neighbouring partial redraws meet without seams.
  mDrawRegions.clear();
  for (const IRECT& region : regions) {
    const IRECT snapped = OnWholePixels(region).Intersect(GetBounds());
    if (snapped.HasArea()) mDrawRegions.push_back(snapped);
  }
  cairo_save(cr);
  cairo_scale(cr, s, s);
  SetUnhintedFontOptions(cr);
  mCr = cr;
  if (!mDrawRegions.empty()) {
    mControlRegions = mDrawRegions;
    ClipToRegions(IRECT());
    // Only whole pixels of an opaque part hide what lies beneath; partly covered ones blend it.
    mOpaqueAbove.clear();
    for (size_t i = 0; i < mControls.size(); ++i) {
      if (mControls[i]->IsHidden()) continue;
      const IRECT r = mControls[i]->OpaqueRect();
      const IRECT inner(static_cast<float>(std::ceil(r.L * s - 1e-3) / s),
                        static_cast<float>(std::ceil(r.T * s - 1e-3) / s),
                        static_cast<float>(std::floor(r.R * s + 1e-3) / s),
                        static_cast<float>(std::floor(r.B * s + 1e-3) / s));
      if (inner.HasArea()) mOpaqueAbove.push_back({i, inner});
    }
    std::vector<IRECT> shown;
    for (size_t i = 0; i < mControls.size(); ++i) {
      if (mControls[i]->IsHidden()) continue;
      ShownRegions(i, shown);
      DrawControl(*mControls[i], shown);
    }
    // The in-window widgets are marked dirty a point beyond their rectangles, and may draw there.
    for (IControl* c : {static_cast<IControl*>(mCornerResizer.get()), static_cast<IControl*>(mTextEntry.get()),
                        static_cast<IControl*>(mPopupMenu.get()), static_cast<IControl*>(mDialog.get())})
      if (c && !c->IsHidden()) DrawControl(*c, mDrawRegions, 1.f);
    if (!mShownTooltip.empty()) DrawTooltip();
  }

  for (auto& c : mControls) c->ClearDirty();
  for (IControl* c : {static_cast<IControl*>(mCornerResizer.get()), static_cast<IControl*>(mTextEntry.get()),
                      static_cast<IControl*>(mPopupMenu.get()), static_cast<IControl*>(mDialog.get())})
    if (c) c->ClearDirty();
  mExtraDirty = IRECT();
  mCr = nullptr;
  cairo_restore(cr);
}

IRECT IGraphics::OnWholePixels(const IRECT& r) const {
  const double s = mDrawScale;
  return {static_cast<float>(std::floor(r.L * s) / s), static_cast<float>(std::floor(r.T * s) / s),
          static_cast<float>(std::ceil(r.R * s) / s), static_cast<float>(std::ceil(r.B * s) / s)};
}

void IGraphics::DrawControl(IControl& control, const std::vector<IRECT>& regions, float reach) {
  // A control draws only on the pixels its rectangle touches: exactly what marking it dirty
  // repaints, so nothing it drew (a caption wider than it, a shadow, the edge of a stroke) is
  // left behind when it changes, hides or is disabled.
  const IRECT area = OnWholePixels(control.GetRECT().GetPadded(reach));
  mControlRegions.clear();
  for (const IRECT& r : regions)
    if (const IRECT part = r.Intersect(area); part.HasArea()) mControlRegions.push_back(part);
  if (mControlRegions.empty()) {
    mControlRegions = mDrawRegions;
    return;
  }
  cairo_save(mCr);
  ClipToRegions(IRECT());
  mDrawingControlRect = control.GetRECT();
  mControlClip = IRECT();
  control.Draw(*this);
  mDrawingControlRect = mControlClip = IRECT();
  if (mActiveLayer) EndLayer(); // a control that forgot to finish its layer
  mControlRegions = mDrawRegions;
  cairo_restore(mCr);
}

void IGraphics::ShownRegions(size_t index, std::vector<IRECT>& regions) const {
  regions = mDrawRegions;
  const IRECT area = OnWholePixels(mControls[index]->GetRECT()); // as DrawControl reaches
  for (const OpaqueCover& cover : mOpaqueAbove) {
    if (cover.index <= index || !cover.rect.Intersects(area)) continue;
    const IRECT& c = cover.rect;
    std::vector<IRECT> left;
    for (const IRECT& r : regions) {
      if (!r.Intersects(c)) {
        left.push_back(r);
        continue;
      }
      // What of r lies outside c: the bands above and below it, and beside it between them.
      for (const IRECT& part : {IRECT(r.L, r.T, r.R, c.T), IRECT(r.L, c.B, r.R, r.B),
                                IRECT(r.L, std::max(r.T, c.T), c.L, std::min(r.B, c.B)),
                                IRECT(c.R, std::max(r.T, c.T), r.R, std::min(r.B, c.B))})
        if (part.HasArea()) left.push_back(part);
    }
    regions = std::move(left);
  }
}

void IGraphics::ShowTooltip(const std::string& text) {
  HideTooltip();
  if (text.empty()) return;
  const IText style = TooltipText();
  auto measure = [&](const std::string& line) {
    IRECT box;
    return MeasureText(style, line.c_str(), box);
  };
  // Lines as wide as the window allows, the box's padding and margins aside.
  const float maxLine = std::max(1.f, static_cast<float>(mWidth) - 2.f * (kTooltipMargin + kTooltipPadX));
  std::vector<std::string> lines = WrapText(text, maxLine, measure);
  float widest = 0.f;
  for (const std::string& line : lines) widest = std::max(widest, measure(line));
  IRECT oneLine;
  MeasureText(style, "", oneLine);
  const float w = std::min(widest, maxLine) + 2.f * kTooltipPadX;
  const float h = oneLine.H() * static_cast<float>(lines.size()) + 2.f * kTooltipPadY;
  const auto width = static_cast<float>(mWidth), height = static_cast<float>(mHeight);
  // Below and right of the pointer; above it where the window ends below; never outside it.
  float x = mMouseX + 12.f, y = mMouseY + 18.f;
  x = std::clamp(x, kTooltipMargin, std::max(kTooltipMargin, width - kTooltipMargin - w));
  if (y + h > height - kTooltipMargin) y = mMouseY - h - 4.f;
  y = std::clamp(y, 0.f, std::max(0.f, height - h));
  mShownTooltip = text;
  mTooltipLines = std::move(lines);
  mTooltipRect = IRECT(x, y, x + w, y + h).Intersect(GetBounds());
  SetRegionDirty(mTooltipRect);
}

void IGraphics::HideTooltip() {
  if (mShownTooltip.empty()) return;
  SetRegionDirty(mTooltipRect);
  mShownTooltip.clear();
  mTooltipLines.clear();
  mTooltipRect = IRECT();
}

void IGraphics::DrawTooltip() {
  const IRECT& r = mTooltipRect;
  const IText style = TooltipText();
  IRECT oneLine;
  MeasureText(style, "", oneLine);
  cairo_save(mCr);
  FillRoundRect(kTooltipBG, r, 3.f);
  float y = r.T + kTooltipPadY;
  for (const std::string& line : mTooltipLines) {
    DrawText(style, line.c_str(), IRECT(r.L + kTooltipPadX, y, r.R - kTooltipPadX, y + oneLine.H()));
    y += oneLine.H();
  }
  cairo_restore(mCr);
}

// --- Shapes -----------------------------------------------------------------------------------

void IGraphics::ApplySource(const IColor& color, float blend) { SetColor(mCr, color, blend); }

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float blend, float thickness) {
  cairo_new_path(mCr);
  cairo_move_to(mCr, x1, y1);
  cairo_line_to(mCr, x2, y2);
  ApplySource(color, blend);
  cairo_set_line_width(mCr, thickness);
  cairo_stroke(mCr);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& r, float blend, float thickness) {
  cairo_new_path(mCr);
  // The outline lies inside the rectangle, as its fill would.
  const float h = 0.5f * thickness;
  cairo_rectangle(mCr, r.L + h, r.T + h, r.W() - thickness, r.H() - thickness);
  ApplySource(color, blend);
  cairo_set_line_width(mCr, thickness);
  cairo_stroke(mCr);
}

void IGraphics::FillRect(const IColor& color, const IRECT& r, float blend) {
  cairo_new_path(mCr);
  cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
  ApplySource(color, blend);
  cairo_fill(mCr);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& r, float cornerRadius, float blend, float thickness) {
  cairo_new_path(mCr);
  const float h = 0.5f * thickness;
  RoundRectPath(mCr, IRECT(r.L + h, r.T + h, r.R - h, r.B - h), cornerRadius - h);
  ApplySource(color, blend);
  cairo_set_line_width(mCr, thickness);
  cairo_stroke(mCr);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& r, float cornerRadius, float blend) {
  cairo_new_path(mCr);
  RoundRectPath(mCr, r, cornerRadius);
  ApplySource(color, blend);
  cairo_fill(mCr);
}

void IGraphics::DrawArc(const IColor& color, float cx, float cy, float radius, float a1, float a2, float blend,
                        float thickness) {
  cairo_new_path(mCr);
  cairo_arc(mCr, cx, cy, radius, ToRadians(a1), ToRadians(a2));
  ApplySource(color, blend);
  cairo_set_line_width(mCr, thickness);
  cairo_stroke(mCr);
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float radius, float a1, float a2, float blend) {
  cairo_new_path(mCr);
  cairo_move_to(mCr, cx, cy);
  cairo_arc(mCr, cx, cy, radius, ToRadians(a1), ToRadians(a2));
  cairo_close_path(mCr);
  ApplySource(color, blend);
  cairo_fill(mCr);
}

void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float radius, float blend, float thickness) {
  DrawArc(color, cx, cy, radius, 0.f, 360.f, blend, thickness);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float radius, float blend) {
  cairo_new_path(mCr);
  cairo_arc(mCr, cx, cy, radius, 0.0, 2.0 * std::numbers::pi);
  ApplySource(color, blend);
  cairo_fill(mCr);
}

// --- Paths ------------------------------------------------------------------------------------

void IGraphics::PathClear() { cairo_new_path(mCr); }
void IGraphics::PathMoveTo(float x, float y) { cairo_move_to(mCr, x, y); }
void IGraphics::PathLineTo(float x, float y) { cairo_line_to(mCr, x, y); }
void IGraphics::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  cairo_curve_to(mCr, c1x, c1y, c2x, c2y, x, y);
}
void IGraphics::PathClose() { cairo_close_path(mCr); }
void IGraphics::PathRect(const IRECT& r) { cairo_rectangle(mCr, r.L, r.T, r.W(), r.H()); }
void IGraphics::PathRoundRect(const IRECT& r, float cornerRadius) { RoundRectPath(mCr, r, cornerRadius); }

void IGraphics::PathArc(float cx, float cy, float radius, float a1, float a2) {
  // An arc would otherwise join the path's current point with a line.
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, cx, cy, radius, ToRadians(a1), ToRadians(a2));
}

void IGraphics::PathCircle(float cx, float cy, float radius) {
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, cx, cy, radius, 0.0, 2.0 * std::numbers::pi);
  cairo_close_path(mCr);
}

void IGraphics::ApplyPattern(const IFillPattern& pattern, float blend, bool stroke) {
  if (pattern.type == IFillPattern::EType::Solid) {
    SetColor(mCr, pattern.stops[0].color, blend);
    return;
  }
  if (ApplyGradientRaster(pattern, blend, stroke)) return;
  cairo_pattern_t* p = cairo_pattern_create_linear(pattern.x1, pattern.y1, pattern.x2, pattern.y2);
  for (int i = 0; i < pattern.nStops; ++i) {
    const auto& stop = pattern.stops[static_cast<size_t>(i)];
    const IColor& c = stop.color;
    cairo_pattern_add_color_stop_rgba(p, stop.offset, c.R / 255.0, c.G / 255.0, c.B / 255.0,
                                      c.A / 255.0 * std::clamp(blend, 0.f, 1.f));
  }
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(mCr, p);
  cairo_pattern_destroy(p);
}

bool IGraphics::ApplyGradientRaster(const IFillPattern& pattern, float blend, bool stroke) {
  cairo_matrix_t m;
  cairo_get_matrix(mCr, &m);
  if (m.xy != 0.0 || m.yx != 0.0) return false;
  // The raster covers the control's rectangle, and the path where it reaches beyond: the same
  // box frame after frame whatever else is redrawn with it, so one raster serves them all.
  double l = 0.0, t = 0.0, r = 0.0, b = 0.0;
  if (stroke) cairo_stroke_extents(mCr, &l, &t, &r, &b);
  else cairo_fill_extents(mCr, &l, &t, &r, &b);
  if (mDrawingControlRect.HasArea()) {
    const IRECT control = mDrawingControlRect.GetPadded(1.f);
    if (!(r > l && b > t)) { // an empty path
      l = control.L;
      t = control.T;
      r = control.R;
      b = control.B;
    }
    l = std::min(l, static_cast<double>(control.L));
    t = std::min(t, static_cast<double>(control.T));
    r = std::max(r, static_cast<double>(control.R));
    b = std::max(b, static_cast<double>(control.B));
  }
  cairo_user_to_device(mCr, &l, &t);
  cairo_user_to_device(mCr, &r, &b);
  GradientRasterKey key;
  key.x = static_cast<int>(std::floor(std::min(l, r)));
  key.y = static_cast<int>(std::floor(std::min(t, b)));
  key.w = static_cast<int>(std::ceil(std::max(l, r))) - key.x;
  key.h = static_cast<int>(std::ceil(std::max(t, b))) - key.y;
  double x1 = pattern.x1, y1 = pattern.y1, x2 = pattern.x2, y2 = pattern.y2;
  cairo_user_to_device(mCr, &x1, &y1);
  cairo_user_to_device(mCr, &x2, &y2);
  key.ends = {x1, y1, x2, y2};
  key.nStops = pattern.nStops;
  std::copy_n(pattern.stops.begin(), std::clamp(pattern.nStops, 0, IFillPattern::kMaxStops), key.stops.begin());
  key.blend = blend;
  cairo_surface_t* raster = mGradientRasters->Get(key);
  if (!raster) return false;
  // The raster's pixels sit on the device's: user space to raster space is the device
  // transform moved to the raster's corner.
  cairo_pattern_t* p = cairo_pattern_create_for_surface(raster);
  m.x0 -= key.x;
  m.y0 -= key.y;
  cairo_pattern_set_matrix(p, &m);
  cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  cairo_set_source(mCr, p);
  cairo_pattern_destroy(p);
  return true;
}

void IGraphics::PathFill(const IFillPattern& pattern, float blend) {
  ApplyPattern(pattern, blend);
  cairo_fill(mCr);
}

void IGraphics::PathStroke(const IFillPattern& pattern, float thickness, float blend) {
  cairo_set_line_width(mCr, thickness);
  cairo_set_line_join(mCr, CAIRO_LINE_JOIN_ROUND);
  ApplyPattern(pattern, blend, true);
  cairo_stroke(mCr);
}

void IGraphics::PathClipRegion(const IRECT& r) {
  mControlClip = r;
  ClipToRegions(r);
}

void IGraphics::ClipToRegions(const IRECT& r) {
  cairo_new_path(mCr);
  cairo_reset_clip(mCr);
  auto add = [&](const IRECT& region) {
    const IRECT clip = r.HasArea() ? r.Intersect(region) : region;
    if (clip.HasArea()) cairo_rectangle(mCr, clip.L, clip.T, clip.W(), clip.H());
  };
  if (mActiveLayer) add(mLayerPart);
  else
    for (const IRECT& region : mControlRegions) add(region);
  // With nothing in the path the clip shuts everything out, as it should.
  cairo_clip(mCr);
}

// --- Layers -----------------------------------------------------------------------------------

namespace {
// Spare columns a scrolled layer's surface gets on its right, so that scrolling moves the box
// along the surface and moves pixels only once in that many columns: as many as the box has
// (at least 256), so a history scrolling a few columns a frame moves them once in hundreds.
int ScrollSlack(int width) { return std::max(256, width); }

std::array<double, 4> DeviceTransform(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return {m.xx, m.yy, m.x0, m.y0};
}

// The window's image surface, when it is one.
cairo_surface_t* WindowImage(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_target(cr);
  return cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE ? target : nullptr;
}

// Whether every row of the box holds one colour, its first and last column aside (those may be
// partly covered where the box does not fall on whole pixels).
bool RowsUniform(cairo_surface_t* surface, int x, int w, int h) {
  cairo_surface_flush(surface);
  // Without alpha the top byte means nothing.
  const uint32_t mask = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < h; ++row) {
    const auto* pixels =
        reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride) + static_cast<size_t>(x);
    if (std::any_of(pixels + 1, pixels + std::max(1, w - 1), [&](uint32_t p) { return ((p ^ pixels[1]) & mask) != 0; }))
      return false;
  }
  return true;
}
} // namespace

ILayer::~ILayer() {
  if (mSurface) cairo_surface_destroy(mSurface);
}

bool IGraphics::IsLayerCurrent(const ILayer& layer, const IRECT& bounds) const {
  cairo_t* cr = mWindowCr ? mWindowCr : mCr;
  return cr && layer.mValid && layer.mSurface && layer.mBounds == bounds && layer.mTransform == DeviceTransform(cr);
}

bool IGraphics::IsDrawnWhole(const IRECT& r) const {
  return std::any_of(mControlRegions.begin(), mControlRegions.end(),
                     [&](const IRECT& d) { return d.L <= r.L && d.T <= r.T && d.R >= r.R && d.B >= r.B; });
}

void IGraphics::StartLayer(ILayer& layer, const IRECT& bounds, const ILayer* base) {
  if (!mCr || mActiveLayer) return;
  const std::array<double, 4> transform = DeviceTransform(mCr);
  double l = bounds.L, t = bounds.T, r = bounds.R, b = bounds.B;
  cairo_user_to_device(mCr, &l, &t);
  cairo_user_to_device(mCr, &r, &b);
  const int x = static_cast<int>(std::floor(l)), y = static_cast<int>(std::floor(t));
  const int w = std::max(1, static_cast<int>(std::ceil(r)) - x), h = std::max(1, static_cast<int>(std::ceil(b)) - y);
  // An opaque layer takes the window's format, so that it is copied without conversion.
  cairo_surface_t* window = layer.mOpaque ? WindowImage(mCr) : nullptr;
  const cairo_format_t format = window ? cairo_image_surface_get_format(window) : CAIRO_FORMAT_ARGB32;
  // A surface that has grown spare columns for scrolling keeps them.
  const bool fits = layer.mSurface && layer.mSurfaceW >= w && layer.mSurfaceW <= w + ScrollSlack(w) && layer.mH == h &&
                    cairo_image_surface_get_format(layer.mSurface) == format;
  if (!fits) {
    if (layer.mSurface) cairo_surface_destroy(layer.mSurface);
    layer.mSurface = cairo_image_surface_create(format, w, h);
    layer.mSurfaceW = w;
  }
  layer.mBounds = bounds;
  layer.mTransform = transform;
  layer.mX = x;
  layer.mY = y;
  layer.mW = w;
  layer.mH = h;
  layer.mOffset = 0;
  cairo_surface_set_device_offset(layer.mSurface, 0.0, 0.0);
  layer.mCopied = window != nullptr;
  layer.mValid = true;
  const bool copy = base && base != &layer && base->mSurface && base->mValid && base->mBounds == bounds &&
                    base->mTransform == transform && base->mW == w && base->mH == h &&
                    cairo_image_surface_get_format(base->mSurface) == format;
  if (copy) {
    cairo_surface_flush(base->mSurface);
    cairo_surface_flush(layer.mSurface);
    const int from = cairo_image_surface_get_stride(base->mSurface);
    const int to = cairo_image_surface_get_stride(layer.mSurface);
    const unsigned char* src = cairo_image_surface_get_data(base->mSurface) + static_cast<ptrdiff_t>(base->mOffset) * 4;
    unsigned char* dst = cairo_image_surface_get_data(layer.mSurface);
    for (int row = 0; row < h; ++row)
      std::memcpy(dst + static_cast<ptrdiff_t>(row) * to, src + static_cast<ptrdiff_t>(row) * from,
                  static_cast<size_t>(w) * 4u);
    cairo_surface_mark_dirty(layer.mSurface);
  }
  layer.mRowBackdrop.clear(); // the layer starts from the window again
  BeginLayerPart(layer, bounds, !copy);
  // What an opaque layer starts from moves with it only when it does not change along rows.
  layer.mScrollable = !layer.mCopied || RowsUniform(layer.mSurface, layer.mOffset, layer.mW, layer.mH);
  if (layer.mCopied && layer.mScrollable) {
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(layer.mSurface));
    const int stride = cairo_image_surface_get_stride(layer.mSurface) / 4;
    layer.mRowBackdrop.resize(static_cast<size_t>(layer.mH) * 3u);
    for (int row = 0; row < layer.mH; ++row) {
      const uint32_t* pixels = data + static_cast<ptrdiff_t>(row) * stride + layer.mOffset;
      uint32_t* backdrop = layer.mRowBackdrop.data() + static_cast<ptrdiff_t>(row) * 3;
      backdrop[0] = pixels[0];
      backdrop[1] = pixels[std::min(1, layer.mW - 1)];
      backdrop[2] = pixels[layer.mW - 1];
    }
  }
}

void IGraphics::StartLayerPart(ILayer& layer, const IRECT& part) { BeginLayerPart(layer, part, true); }

void IGraphics::BeginLayerPart(ILayer& layer, const IRECT& part, bool clear) {
  if (!mCr || mActiveLayer || !layer.mSurface) return;
  cairo_matrix_t m;
  cairo_get_matrix(mCr, &m);
  cairo_t* cr = cairo_create(layer.mSurface);
  m.x0 -= layer.mX;
  m.y0 -= layer.mY;
  cairo_set_matrix(cr, &m);
  SetUnhintedFontOptions(cr);
  // The part on whole pixels, so what is cleared is exactly what is drawn again.
  double l = part.L, t = part.T, r = part.R, b = part.B;
  cairo_user_to_device(cr, &l, &t);
  cairo_user_to_device(cr, &r, &b);
  l = std::floor(l);
  t = std::floor(t);
  r = std::ceil(r);
  b = std::ceil(b);
  const bool fromBackdrop =
      clear && layer.mCopied && layer.mScrollable && layer.mRowBackdrop.size() == static_cast<size_t>(layer.mH) * 3u;
  if (fromBackdrop) {
    cairo_surface_flush(layer.mSurface);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(layer.mSurface));
    const int stride = cairo_image_surface_get_stride(layer.mSurface) / 4;
    const int x0 = std::clamp(static_cast<int>(l), 0, layer.mW), x1 = std::clamp(static_cast<int>(r), x0, layer.mW);
    const int y0 = std::clamp(static_cast<int>(t), 0, layer.mH), y1 = std::clamp(static_cast<int>(b), y0, layer.mH);
    for (int row = y0; row < y1; ++row) {
      uint32_t* pixels = data + static_cast<ptrdiff_t>(row) * stride + layer.mOffset;
      const uint32_t* backdrop = layer.mRowBackdrop.data() + static_cast<ptrdiff_t>(row) * 3;
      for (int x = x0; x < x1; ++x) pixels[x] = backdrop[x == 0 ? 0 : x == layer.mW - 1 ? 2 : 1];
    }
    cairo_surface_mark_dirty(layer.mSurface);
  } else if (clear) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, l, t, r - l, b - t);
    cairo_surface_t* window = layer.mCopied ? WindowImage(mCr) : nullptr;
    if (window) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, window, -layer.mX, -layer.mY);
    } else {
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    }
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_device_to_user(cr, &l, &t);
  cairo_device_to_user(cr, &r, &b);
  mLayerPart = IRECT(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b));
  mWindowCr = mCr;
  mCr = cr;
  mActiveLayer = &layer;
  ClipToRegions(IRECT());
}

void IGraphics::EndLayer() {
  if (!mActiveLayer) return;
  cairo_destroy(mCr);
  cairo_surface_flush(mActiveLayer->mSurface);
  // Pixels may have been written directly (LayerPixels).
  cairo_surface_mark_dirty(mActiveLayer->mSurface);
  mCr = mWindowCr;
  mWindowCr = nullptr;
  mActiveLayer = nullptr;
}

ILayerPixels IGraphics::LayerPixels() {
  if (!mActiveLayer) return {};
  cairo_surface_flush(mActiveLayer->mSurface);
  double l = mLayerPart.L, t = mLayerPart.T, r = mLayerPart.R, b = mLayerPart.B;
  cairo_user_to_device(mCr, &l, &t);
  cairo_user_to_device(mCr, &r, &b);
  const ILayer& layer = *mActiveLayer;
  const int x = std::clamp(static_cast<int>(std::lround(l)), 0, layer.mW);
  const int y = std::clamp(static_cast<int>(std::lround(t)), 0, layer.mH);
  const int w = std::clamp(static_cast<int>(std::lround(r)), x, layer.mW) - x;
  const int h = std::clamp(static_cast<int>(std::lround(b)), y, layer.mH) - y;
  ILayerPixels pixels;
  pixels.stride = cairo_image_surface_get_stride(layer.mSurface) / 4;
  pixels.data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(layer.mSurface)) +
                static_cast<ptrdiff_t>(y) * pixels.stride + x + layer.mOffset; // a scrolled layer slides
  pixels.width = w;
  pixels.height = h;
  cairo_matrix_t m;
  cairo_get_matrix(mCr, &m);
  pixels.scaleX = static_cast<float>(m.xx);
  pixels.scaleY = static_cast<float>(m.yy);
  pixels.offsetX = static_cast<float>(m.x0 - x);
  pixels.offsetY = static_cast<float>(m.y0 - y);
  return pixels;
}

bool IGraphics::CanScrollLayer(const ILayer& layer, float dx) const {
  if (!IsLayerCurrent(layer, layer.mBounds) || mActiveLayer || !layer.mScrollable) return false;
  const double px = static_cast<double>(dx) * layer.mTransform[0];
  return px > -0.5 && std::fabs(px - std::round(px)) <= 1e-3;
}

bool IGraphics::ScrollLayer(ILayer& layer, float dx) {
  if (!CanScrollLayer(layer, dx)) return false;
  const long shift = std::lround(static_cast<double>(dx) * layer.mTransform[0]);
  if (shift == 0) return true;
  cairo_surface_flush(layer.mSurface);
  const auto w = static_cast<size_t>(layer.mW);
  const auto keep = static_cast<size_t>(std::max(0L, layer.mW - shift));
  const bool slides = layer.mOffset + shift + layer.mW <= layer.mSurfaceW;
  // The first scroll that reaches the surface's end gives it the spare columns; without memory
  // for them the pixels move within the surface.
  cairo_surface_t* target = layer.mSurface;
  if (!slides && layer.mSurfaceW < layer.mW + ScrollSlack(layer.mW)) {
    cairo_surface_t* wider = cairo_image_surface_create(cairo_image_surface_get_format(layer.mSurface),
                                                        layer.mW + ScrollSlack(layer.mW), layer.mH);
    if (cairo_surface_status(wider) == CAIRO_STATUS_SUCCESS) target = wider;
    else cairo_surface_destroy(wider);
  }
  const unsigned char* from = cairo_image_surface_get_data(layer.mSurface);
  const int fromStride = cairo_image_surface_get_stride(layer.mSurface);
  unsigned char* to = cairo_image_surface_get_data(target);
  const int toStride = cairo_image_surface_get_stride(target);
  const auto offset = static_cast<size_t>(layer.mOffset), columns = static_cast<size_t>(shift);
  for (int row = 0; row < layer.mH; ++row) {
    const auto* box = reinterpret_cast<const uint32_t*>(from + static_cast<ptrdiff_t>(row) * fromStride) + offset;
    auto* pixels = reinterpret_cast<uint32_t*>(to + static_cast<ptrdiff_t>(row) * toStride);
    if (slides) {
      std::fill(pixels + offset + w, pixels + offset + w + columns, 0u);
    } else {
      std::memmove(pixels, box + (w - keep), keep * sizeof(uint32_t));
      std::fill(pixels + keep, pixels + w, 0u);
    }
  }
  if (target != layer.mSurface) {
    cairo_surface_destroy(layer.mSurface);
    layer.mSurface = target;
    layer.mSurfaceW = layer.mW + ScrollSlack(layer.mW);
  }
  layer.mOffset = slides ? layer.mOffset + static_cast<int>(shift) : 0;
  cairo_surface_mark_dirty(layer.mSurface);
  cairo_surface_set_device_offset(layer.mSurface, layer.mOffset, 0.0);
  return true;
}

void IGraphics::DrawLayer(const ILayer& layer, const IRECT& part, float blend) {
  if (!mCr || !layer.mSurface || mActiveLayer) return;
  cairo_save(mCr);
  cairo_new_path(mCr);
  if (part.HasArea()) {
    // Whole pixels of the layer, so a part meets the rest without a seam.
    double l = part.L, t = part.T, r = part.R, b = part.B;
    cairo_user_to_device(mCr, &l, &t);
    cairo_user_to_device(mCr, &r, &b);
    cairo_identity_matrix(mCr);
    cairo_rectangle(mCr, std::round(l), std::round(t), std::round(r) - std::round(l), std::round(b) - std::round(t));
    cairo_clip(mCr);
  } else {
    cairo_identity_matrix(mCr);
  }
  // Never more than the box: the surface's spare columns are no part of the picture.
  cairo_rectangle(mCr, layer.mX, layer.mY, layer.mW, layer.mH);
  cairo_clip(mCr);
  cairo_set_source_surface(mCr, layer.mSurface, layer.mX, layer.mY);
  if (layer.mCopied) cairo_set_operator(mCr, CAIRO_OPERATOR_SOURCE);
  cairo_paint_with_alpha(mCr, std::clamp(blend, 0.f, 1.f));
  cairo_restore(mCr);
}

// --- Text -------------------------------------------------------------------------------------

bool IGraphics::LoadFont(const char* fontID, const char* fileName) {
  if (!fontID || !fileName) return false;
  const std::string name = fileName;
  const std::string path = !name.empty() && name[0] == '/' ? name : mResourcePath + "/" + name;
  return mFonts->Load(fontID, path);
}

void IGraphics::SetTextFont(cairo_t* cr, const IText& text) const {
  cairo_set_font_face(cr, mFonts->Face(text.font));
  cairo_set_font_size(cr, text.size);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const {
  cairo_t* cr = mMeasureCr.get();
  SetTextFont(cr, text);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, str ? str : "", &te);
  const float w = static_cast<float>(te.x_advance), h = static_cast<float>(fe.ascent + fe.descent);
  float l = bounds.L, t = bounds.T;
  if (text.align == EAlign::Center) l = bounds.MW() - w / 2.f;
  else if (text.align == EAlign::Far) l = bounds.R - w;
  if (text.valign == EVAlign::Middle) t = bounds.MH() - h / 2.f;
  else if (text.valign == EVAlign::Bottom) t = bounds.B - h;
  bounds = {l, t, l + w, t + h};
  return w;
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, float blend) {
  if (!str || !*str) return;
  std::string shown = str;
  double size = text.size;
  cairo_font_extents_t fe{};
  cairo_text_extents_t te{};
  std::vector<cairo_glyph_t> glyphs;
  // One conversion to glyphs serves both the measuring and the drawing.
  auto shape = [&] {
    SetTextFont(mCr, text);
    cairo_set_font_size(mCr, size);
    cairo_scaled_font_t* font = cairo_get_scaled_font(mCr);
    cairo_scaled_font_extents(font, &fe);
    cairo_glyph_t* converted = nullptr;
    int n = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0.0, 0.0, shown.c_str(), -1, &converted, &n, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS)
      return false;
    glyphs.assign(converted, converted + n);
    cairo_glyph_free(converted);
    cairo_scaled_font_glyph_extents(font, glyphs.data(), static_cast<int>(glyphs.size()), &te);
    return true;
  };
  if (!shape()) return;
  auto aligned = [&] {
    if (text.align == EAlign::Center) return bounds.MW() - te.x_advance / 2.0;
    if (text.align == EAlign::Far) return bounds.R - te.x_advance;
    return static_cast<double>(bounds.L);
  };
  double x = aligned();
  // The room across is the rectangle of the control drawing the text (all that it may paint),
  // else the box, within the control's own clip. Text reaching outside it is moved in, and when
  // too wide made smaller (down to a point) and then shortened with an ellipsis, so that no
  // glyph is ever cut.
  IRECT control = mDrawingControlRect.HasArea() ? mDrawingControlRect : bounds;
  if (!mControlClip.Empty()) control = control.Intersect(mControlClip);
  if (!control.HasArea()) return; // clipped away whole
  const bool upright = text.angle == 0.f;
  if (upright && text.fitted && (x + te.x_bearing < control.L || x + te.x_bearing + te.width > control.R)) {
    const float inset = std::min(kTextInset, 0.25f * control.W());
    IRECT room(control.L + inset, control.T, control.R - inset, control.B);
    // The margin gives way before characters do: a text that would have to be shortened within
    // it but fits whole between the control's own edges at the smallest size (a letter over a
    // narrow column) is fitted there instead of becoming an ellipsis or nothing.
    const double smallestWidth = te.width * kSmallestTextFit;
    if (smallestWidth > room.W() && smallestWidth <= control.W()) room = control;
    if (te.width > room.W()) {
      const double fit = room.W() / te.width * kFitMargin;
      size = text.size * std::max(fit, kSmallestTextFit);
      if (!shape()) return;
      while (te.width > room.W() && shown != kEllipsis) {
        if (shown.ends_with(kEllipsis)) shown.resize(shown.size() - kEllipsis.size());
        DropLastCharacter(shown);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        shown += kEllipsis;
        if (!shape()) return;
      }
      if (te.width > room.W()) return; // not even an ellipsis fits
      x = aligned();
    }
    const double inkL = x + te.x_bearing, inkR = inkL + te.width;
    if (inkR > room.R) x -= inkR - room.R;
    else if (inkL < room.L) x += room.L - inkL;
  }
  double y = bounds.T + fe.ascent;
  if (text.valign == EVAlign::Middle) y = bounds.MH() + (fe.ascent - fe.descent) / 2.0;
  else if (text.valign == EVAlign::Bottom) y = bounds.B - fe.descent;
  for (cairo_glyph_t& glyph : glyphs) {
    glyph.x += x;
    glyph.y += y;
  }
  cairo_save(mCr);
  if (!upright) {
    cairo_translate(mCr, bounds.MW(), bounds.MH());
    cairo_rotate(mCr, text.angle * std::numbers::pi / 180.0);
    cairo_translate(mCr, -bounds.MW(), -bounds.MH());
  }
  SetColor(mCr, text.fgColor, blend);
  cairo_new_path(mCr);
  cairo_show_glyphs(mCr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_restore(mCr);
}

// --- Pictures ---------------------------------------------------------------------------------

ISVG IGraphics::LoadSVG(const char* fileName, const char* /*units*/, float dpi) {
  if (!fileName) return {};
  if (auto it = mSVGs.find(fileName); it != mSVGs.end()) return it->second;
  const std::string name = fileName;
  const std::string path = !name.empty() && name[0] == '/' ? name : mResourcePath + "/" + name;
  ISVG svg;
  svg.doc = SVGDocument::Load(path, dpi, svg.width, svg.height);
  // Missing pictures are remembered too, so the file is looked for once per editor.
  mSVGs.emplace(name, svg);
  return svg;
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, float blend) {
  if (!svg.IsValid() || !bounds.HasArea()) return;
  // Pixels of the target: the raster is drawn unscaled at a whole-pixel position, so it stays crisp.
  double x = bounds.L, y = bounds.T, w = bounds.W(), h = bounds.H();
  cairo_user_to_device(mCr, &x, &y);
  cairo_user_to_device_distance(mCr, &w, &h);
  const int pw = static_cast<int>(std::lround(w)), ph = static_cast<int>(std::lround(h));
  cairo_save(mCr);
  if (pw > 0 && ph > 0 && pw <= SVGRasterCache::kMaxSide && ph <= SVGRasterCache::kMaxSide) {
    cairo_identity_matrix(mCr);
    cairo_set_source_surface(mCr, mSVGRasters->Get(*svg.doc, pw, ph), std::round(x), std::round(y));
  } else {
    cairo_push_group(mCr);
    svg.doc->Render(mCr, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_pop_group_to_source(mCr);
  }
  cairo_paint_with_alpha(mCr, std::clamp(blend, 0.f, 1.f));
  cairo_restore(mCr);
}

} // namespace iplug::igraphics
