#pragma once
// Plain value types of the drawing layer: rectangles in editor points, colours, text styles,
// fill patterns, mouse modifiers and key presses.

#include <algorithm>
#include <array>
#include <string>

namespace iplug::igraphics {

// A rectangle in editor points: left, top, right, bottom (y grows downwards).
struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  bool HasArea() const { return R > L && B > T; }
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool Intersects(const IRECT& o) const { return L < o.R && o.L < R && T < o.B && o.T < B; }
  bool operator==(const IRECT&) const = default;

  IRECT Union(const IRECT& o) const {
    if (!HasArea()) return o;
    if (!o.HasArea()) return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }
  IRECT Intersect(const IRECT& o) const {
    IRECT r{std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
    return r.HasArea() ? r : IRECT{};
  }
  IRECT GetPadded(float d) const { return {L - d, T - d, R + d, B + d}; }
  IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
  // Keeps the centre; multiplies the half-extents by the fraction.
  IRECT GetScaledAboutCentre(float f) const {
    const float hw = 0.5f * W() * f, hh = 0.5f * H() * f;
    return {MW() - hw, MH() - hh, MW() + hw, MH() + hh};
  }
};

// A colour: alpha, red, green, blue, each 0..255.
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor&) const = default;
  // Adds to red, green and blue, each clamped to 0..255; alpha unchanged.
  IColor WithContrast(int delta) const {
    auto c = [delta](int v) { return std::clamp(v + delta, 0, 255); };
    return {A, c(R), c(G), c(B)};
  }
};

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};

enum class EAlign { Near = 0, Center = 1, Far = 2 };
enum class EVAlign { Top = 0, Middle = 1, Bottom = 2 };

// A text style: font (by the name it was loaded under), size in points, colour, alignments,
// and the colours of the in-window text entry that edits text of this style.
struct IText {
  float size = 14.f;
  IColor fgColor = COLOR_BLACK;
  std::string font = "Roboto-Regular";
  EAlign align = EAlign::Center;
  EVAlign valign = EVAlign::Middle;
  float angle = 0.f;
  // Text too wide for the control that draws it is made smaller, then shortened (see
  // IGraphics::DrawText); an editing field, which scrolls its text instead, turns this off.
  bool fitted = true;
  IColor textEntryBGColor = COLOR_WHITE;
  IColor textEntryFGColor = COLOR_BLACK;
};

// A fill: one solid colour, or a linear gradient of up to 16 colour stops.
struct IFillPattern {
  static constexpr int kMaxStops = 16;
  enum class EType { Solid, Linear };
  struct Stop {
    IColor color = COLOR_BLACK;
    float offset = 0.f;
  };

  EType type = EType::Solid;
  std::array<Stop, kMaxStops> stops{};
  int nStops = 1;
  // Start and end points of a linear gradient, in editor points.
  float x1 = 0.f, y1 = 0.f, x2 = 0.f, y2 = 0.f;

  IFillPattern() = default;
  explicit IFillPattern(const IColor& color) { stops[0] = {color, 0.f}; }

  static IFillPattern CreateLinearGradient(float x1, float y1, float x2, float y2,
                                           std::initializer_list<Stop> colorStops);
};

// Mouse modifiers: buttons and keys held during a mouse event.
struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;
};

// Keys the in-window widgets understand; printable input arrives as UTF-8 text.
enum class EKey { None, Return, Escape, Backspace, Delete, Left, Right, Up, Down, Home, End, Tab };

struct IKeyPress {
  IKeyPress() = default;
  IKeyPress(EKey k, std::string typed = {}) : key(k), utf8(std::move(typed)) {}

  EKey key = EKey::None;
  std::string utf8; // the typed characters, empty for editing keys
  bool shift = false, control = false, alt = false;
};

enum class ECursor { Arrow, SizeNWSE, IBeam, Hand };

} // namespace iplug::igraphics
