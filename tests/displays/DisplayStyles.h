/*
 * Builds the IVStyle values for the meter, peak, clip and spectrum displays. Each one passes
 * through MakeStyle, which takes the nine colours in IVStyle's slot order. Each text is built by
 * Text, and the meter, peak and clip styles share LabelText's grey bold label. The spectrum style
 * uses its own smaller Roboto label instead.
 */
#pragma once
// The editor's display styles as the plug-in fills them, for the display tests.

#include <utility>

#include "IVStyle.h"

namespace ferrolith_test {

using iplug::igraphics::IColor;
using iplug::igraphics::IText;
using iplug::igraphics::IVStyle;

// The meter tests also use this as the bar and hold colour, and it fills the spectrum style's
// seventh colour slot.
inline const IColor kAccent{255, 230, 179, 56};
inline const IColor kValueColor{255, 188, 190, 192};

inline IText Text(const char* font, float size, IColor color, iplug::igraphics::EAlign align,
                  iplug::igraphics::EVAlign valign) {
  IText t;
  t.font = font;
  t.size = size;
  t.fgColor = color;
  t.align = align;
  t.valign = valign;
  return t;
}

// Shadows are turned off for every style, whatever the arguments.
inline IVStyle MakeStyle(bool showLabel, bool showValue, bool drawFrame, float frame, std::array<IColor, 9> colors,
                         IText label, IText value) {
  IVStyle s;
  s.showLabel = showLabel;
  s.showValue = showValue;
  s.drawFrame = drawFrame;
  s.drawShadows = false;
  s.frameThickness = frame;
  s.colors = colors;
  s.labelText = std::move(label);
  s.valueText = std::move(value);
  return s;
}

inline IText LabelText() {
  return Text("Verdana Bold", 13, IColor(255, 100, 102, 104), iplug::igraphics::EAlign::Center,
              iplug::igraphics::EVAlign::Top);
}

// Its value readout is aligned far and at the bottom, in kValueColor. The peak and spectrum styles
// instead centre a black Roboto value.
inline IVStyle MeterStyle() {
  return MakeStyle(true, true, false, 0.5f,
                   {IColor(0, 26, 22, 49), IColor(128, 70, 72, 74), IColor(255, 240, 240, 240), IColor(0, 0, 0, 0),
                    IColor(255, 240, 240, 240), IColor(60, 0, 0, 0), IColor(255, 0, 0, 0), IColor(255, 0, 255, 0),
                    IColor(255, 0, 0, 255)},
                   LabelText(),
                   Text("Verdana Bold", 13, kValueColor, iplug::igraphics::EAlign::Far,
                        iplug::igraphics::EVAlign::Bottom));
}

inline IVStyle PeakDisplayStyle() {
  return MakeStyle(true, false, false, 0.5f,
                   {IColor(0, 26, 22, 49), IColor(255, 70, 70, 70), IColor(255, 240, 240, 240), IColor(0, 0, 0, 0),
                    IColor(255, 240, 240, 240), IColor(60, 0, 0, 0), IColor(255, 0, 0, 0), IColor(255, 0, 255, 0),
                    IColor(255, 0, 0, 255)},
                   LabelText(),
                   Text("Roboto-Regular", 14, IColor(255, 0, 0, 0), iplug::igraphics::EAlign::Center,
                        iplug::igraphics::EVAlign::Bottom));
}

// Unlike the other styles, this one has a fully transparent first colour, an opaque grey fourth
// colour and a frame thickness of 1.
inline IVStyle ClipDisplayStyle() {
  return MakeStyle(true, false, false, 1.f,
                   {IColor(0, 0, 0, 0), IColor(255, 200, 200, 200), IColor(255, 240, 240, 240), IColor(255, 80, 82, 84),
                    IColor(10, 0, 0, 0), IColor(60, 0, 0, 0), IColor(191, 230, 179, 56), IColor(255, 0, 255, 0),
                    IColor(255, 0, 0, 255)},
                   LabelText(),
                   Text("Verdana Normal", 13, kValueColor, iplug::igraphics::EAlign::Center,
                        iplug::igraphics::EVAlign::Bottom));
}

inline IVStyle SpectrumStyle() {
  return MakeStyle(true, false, false, 1.f,
                   {IColor(0, 26, 22, 49), IColor(60, 80, 84, 88), IColor(255, 240, 240, 240), IColor(0, 0, 0, 0),
                    IColor(255, 240, 240, 240), IColor(60, 0, 0, 0), kAccent, IColor(255, 0, 255, 0),
                    IColor(255, 0, 0, 255)},
                   Text("Roboto-Regular", 13, IColor(255, 70, 70, 70), iplug::igraphics::EAlign::Center,
                        iplug::igraphics::EVAlign::Middle),
                   Text("Roboto-Regular", 14, IColor(255, 0, 0, 0), iplug::igraphics::EAlign::Center,
                        iplug::igraphics::EVAlign::Bottom));
}

} // namespace ferrolith_test
