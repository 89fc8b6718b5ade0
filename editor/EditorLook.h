#pragma once
// The editor's look: fonts, panel sizes, the palette, text styles, vector styles and the style
// of the value boxes. One set per plug-in instance, fixed after construction; every opening of
// the editor builds its controls from it.

#include "EditorVocabulary.h"
#include "IGraphicsStructs.h"
#include "IVStyle.h"

namespace ferrolith::editor {

// The style record of the value boxes, in field order.
struct ValueBoxStyle {
  bool showLabel = true;
  bool showValueFrame = false;
  bool drawShadow = false;
  float roundness = 4.f;
  float valueFieldPad = 3.f;
  IColor backgroundColor = COLOR_TRANSPARENT;
  IColor valueFieldColor = COLOR_TRANSPARENT;
  IText labelText;
  IText valueText;
};

struct EditorLook {
  const char* fontBold = "Verdana Bold";
  const char* fontNormal = "Verdana Normal";
  float panelCornerRadius = 2.f;
  float panelFrameWidth = 1.f;

  IColor colour0{255, 100, 102, 104};
  IColor colour1{255, 188, 190, 192};
  IColor colour2{255, 20, 22, 24};
  IColor colour3{255, 230, 179, 56};
  IColor colour4{255, 80, 82, 84};
  IColor colour5{255, 42, 44, 46};
  IColor colour6{255, 54, 56, 58};
  IColor colour7{255, 87, 92, 97};
  IColor colour8{64, 115, 120, 125};
  IColor colour9{255, 175, 180, 185};
  IColor colour10{64, 115, 120, 125};

  IText text0, text1, text2, text3, text4, text5, text6, text7, text8, text9, text10;
  IVStyle vstyle0, vstyle1, vstyle2, vstyle3, vstyle4, vstyle5, vstyle6, vstyle7;
  ValueBoxStyle parameterControlStyle;

  // The editor's background colour, from which the body's gradient is made.
  const IColor& BackgroundColor() const { return colour2; }
};

// The look every instance of the plug-in uses.
EditorLook MakeEditorLook();

} // namespace ferrolith::editor
