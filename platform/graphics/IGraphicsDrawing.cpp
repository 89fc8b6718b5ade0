// IGraphics' drawing: Cairo paths, fills, text through FreeType faces and SVG pictures.

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "FontStore.h"
#include "ICornerResizerControl.h"
#include "IDialogControl.h"
#include "IGraphics.h"
#include "IPopupMenuControl.h"
#include "ITextEntryControl.h"
#include "SVGDocument.h"
#include "SVGRasterCache.h"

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

constexpr IColor kTooltipBG{235, 32, 32, 34};
constexpr IColor kTooltipFG{255, 235, 235, 235};

IText TooltipText() {
  IText t;
  t.size = 13.f;
  t.fgColor = kTooltipFG;
  t.font = "Roboto-Regular";
  t.align = EAlign::Near;
  t.valign = EVAlign::Middle;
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

void IGraphics::Draw(cairo_t* cr, const IRECT& region) {
  const double s = mDrawScale;
  // Whole pixels, so neighbouring partial redraws meet without seams.
  mDrawRegion =
      IRECT(static_cast<float>(std::floor(region.L * s) / s), static_cast<float>(std::floor(region.T * s) / s),
            static_cast<float>(std::ceil(region.R * s) / s), static_cast<float>(std::ceil(region.B * s) / s))
          .Intersect(GetBounds());
  cairo_save(cr);
  cairo_scale(cr, s, s);
  SetUnhintedFontOptions(cr);
  cairo_rectangle(cr, mDrawRegion.L, mDrawRegion.T, mDrawRegion.W(), mDrawRegion.H());
  cairo_clip(cr);
  mCr = cr;

  for (auto& c : mControls)
    if (!c->IsHidden()) DrawControl(*c, mDrawRegion);
  for (IControl* c : {static_cast<IControl*>(mCornerResizer.get()), static_cast<IControl*>(mTextEntry.get()),
                      static_cast<IControl*>(mPopupMenu.get()), static_cast<IControl*>(mDialog.get())})
    if (c && !c->IsHidden()) DrawControl(*c, mDrawRegion);
  if (!mShownTooltip.empty()) DrawTooltip();

  for (auto& c : mControls) c->ClearDirty();
  for (IControl* c : {static_cast<IControl*>(mCornerResizer.get()), static_cast<IControl*>(mTextEntry.get()),
                      static_cast<IControl*>(mPopupMenu.get()), static_cast<IControl*>(mDialog.get())})
    if (c) c->ClearDirty();
  mExtraDirty = IRECT();
  mCr = nullptr;
  cairo_restore(cr);
}

void IGraphics::DrawControl(IControl& control, const IRECT& region) {
  // Overlapping by a point catches controls that draw a little beyond their rectangle.
  if (!control.GetRECT().GetPadded(1.f).Intersects(region)) return;
  cairo_save(mCr);
  cairo_new_path(mCr);
  control.Draw(*this);
  cairo_restore(mCr);
}

IRECT IGraphics::TooltipRect() const {
  const IText style = TooltipText();
  IRECT measured;
  const float w = MeasureText(style, mShownTooltip.c_str(), measured) + 12.f;
  const float h = measured.H() + 8.f;
  float x = mMouseX + 12.f, y = mMouseY + 18.f;
  x = std::clamp(x, 0.f, std::max(0.f, static_cast<float>(mWidth) - w));
  if (y + h > static_cast<float>(mHeight)) y = mMouseY - h - 4.f;
  y = std::max(0.f, y);
  return {x, y, x + w, y + h};
}

void IGraphics::DrawTooltip() {
  const IRECT r = TooltipRect();
  cairo_save(mCr);
  FillRoundRect(kTooltipBG, r, 3.f);
  DrawText(TooltipText(), mShownTooltip.c_str(), IRECT(r.L + 6.f, r.T, r.R - 6.f, r.B));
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

namespace {
void ApplyPattern(cairo_t* cr, const IFillPattern& pattern, float blend) {
  if (pattern.type == IFillPattern::EType::Solid) {
    SetColor(cr, pattern.stops[0].color, blend);
    return;
  }
  cairo_pattern_t* p = cairo_pattern_create_linear(pattern.x1, pattern.y1, pattern.x2, pattern.y2);
  for (int i = 0; i < pattern.nStops; ++i) {
    const auto& stop = pattern.stops[static_cast<size_t>(i)];
    const IColor& c = stop.color;
    cairo_pattern_add_color_stop_rgba(p, stop.offset, c.R / 255.0, c.G / 255.0, c.B / 255.0,
                                      c.A / 255.0 * std::clamp(blend, 0.f, 1.f));
  }
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}
} // namespace

void IGraphics::PathFill(const IFillPattern& pattern, float blend) {
  ApplyPattern(mCr, pattern, blend);
  cairo_fill(mCr);
}

void IGraphics::PathStroke(const IFillPattern& pattern, float thickness, float blend) {
  ApplyPattern(mCr, pattern, blend);
  cairo_set_line_width(mCr, thickness);
  cairo_set_line_join(mCr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(mCr);
}

void IGraphics::PathClipRegion(const IRECT& r) {
  cairo_new_path(mCr);
  cairo_reset_clip(mCr);
  const IRECT clip = r.HasArea() ? r.Intersect(mDrawRegion) : mDrawRegion;
  cairo_rectangle(mCr, clip.L, clip.T, clip.W(), clip.H());
  cairo_clip(mCr);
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
  SetTextFont(mCr, text);
  cairo_scaled_font_t* font = cairo_get_scaled_font(mCr);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font, &fe);
  // One conversion to glyphs serves both the measuring and the drawing.
  cairo_glyph_t* glyphs = nullptr;
  int nGlyphs = 0;
  if (cairo_scaled_font_text_to_glyphs(font, 0.0, 0.0, str, -1, &glyphs, &nGlyphs, nullptr, nullptr, nullptr) !=
      CAIRO_STATUS_SUCCESS)
    return;
  cairo_text_extents_t te;
  cairo_scaled_font_glyph_extents(font, glyphs, nGlyphs, &te);
  const double w = te.x_advance;
  double x = bounds.L;
  if (text.align == EAlign::Center) x = bounds.MW() - w / 2.0;
  else if (text.align == EAlign::Far) x = bounds.R - w;
  double y = bounds.T + fe.ascent;
  if (text.valign == EVAlign::Middle) y = bounds.MH() + (fe.ascent - fe.descent) / 2.0;
  else if (text.valign == EVAlign::Bottom) y = bounds.B - fe.descent;
  for (int i = 0; i < nGlyphs; ++i) {
    glyphs[i].x += x;
    glyphs[i].y += y;
  }
  cairo_save(mCr);
  if (text.angle != 0.f) {
    cairo_translate(mCr, bounds.MW(), bounds.MH());
    cairo_rotate(mCr, text.angle * std::numbers::pi / 180.0);
    cairo_translate(mCr, -bounds.MW(), -bounds.MH());
  }
  SetColor(mCr, text.fgColor, blend);
  cairo_new_path(mCr);
  cairo_show_glyphs(mCr, glyphs, nGlyphs);
  cairo_restore(mCr);
  cairo_glyph_free(glyphs);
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
