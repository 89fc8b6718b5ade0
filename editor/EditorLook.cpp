/*
 * Builds the editor's one look: palette and fonts come from EditorLook's member defaults, the
 * eleven text styles are made from them, then the eight vector styles and the value-box style copy
 * those texts.
 */
#include "EditorLook.h"
#include "EditorVocabulary.h"

namespace ferrolith::editor {

namespace {

// Every text has no rotation and the same text-entry colours, opaque white behind black, since
// IColor takes alpha first.
IText Text(const char* font, float size, const IColor& color, EAlign align, EVAlign valign) {
  IText t;
  t.font = font;
  t.size = size;
  t.fgColor = color;
  t.align = align;
  t.valign = valign;
  t.angle = 0.f;
  t.textEntryBGColor = IColor(255, 255, 255, 255);
  t.textEntryFGColor = IColor(255, 0, 0, 0);
  return t;
}

// Field order matches the six IVStyle switches Style sets, which is how the brace lists below are
// read.
struct Flags {
  bool hideCursor, showLabel, showValue, drawFrame, drawShadows, emboss;
};

// Every style puts its label at the top with no rotation; colours are copied whole into IVStyle's
// colour slots in array order.
IVStyle Style(const Flags& f, float roundness, float frame, float shadow, float fraction,
              const std::array<IColor, kNumVColors>& colors, const IText& label, const IText& value) {
  IVStyle s;
  s.hideCursor = f.hideCursor;
  s.showLabel = f.showLabel;
  s.showValue = f.showValue;
  s.drawFrame = f.drawFrame;
  s.drawShadows = f.drawShadows;
  s.emboss = f.emboss;
  s.roundness = roundness;
  s.frameThickness = frame;
  s.shadowOffset = shadow;
  s.widgetFrac = fraction;
  s.angle = 0.f;
  s.colors = colors;
  s.labelText = label;
  s.valueText = value;
  s.labelPosition = ELabelPosition::Top;
  return s;
}

} // namespace

EditorLook MakeEditorLook() {
  EditorLook k;
  using A = EAlign;
  using V = EVAlign;
  const char* bold = k.fontBold;
  k.text0 = Text(bold, 13, k.colour0, A::Center, V::Top);
  k.text1 = Text(bold, 13, k.colour1, A::Center, V::Bottom);
  k.text2 = Text(bold, 13, k.colour1, A::Far, V::Bottom);
  k.text3 = Text(bold, 13, k.colour1, A::Center, V::Middle);
  k.text4 = Text(bold, 12, k.colour1, A::Center, V::Middle);
  k.text5 = Text(bold, 16, k.colour0, A::Near, V::Top);
  k.text6 = Text(bold, 13, k.colour0, A::Near, V::Bottom);
  k.text7 = Text(bold, 13, k.colour0, A::Far, V::Bottom);
  k.text8 = Text(bold, 14, k.colour1, A::Far, V::Bottom);
  k.text9 = Text(bold, 8, k.colour0, A::Near, V::Bottom);
  k.text10 = Text(bold, 16, k.colour0, A::Center, V::Middle);

  // IColor takes alpha first: shadow is black at alpha 60 of 255, and none has alpha 0.
  const IColor none{0, 0, 0, 0}, grey70{255, 70, 70, 70}, shadow{60, 0, 0, 0}, black{255, 0, 0, 0};
  const IColor green{255, 0, 255, 0}, blue{255, 0, 0, 255}, light{255, 240, 240, 240}, plum{0, 26, 22, 49};
  // Hides the cursor and shows label, value, frame and shadows, without emboss.
  const Flags hlvfs{true, true, true, true, true, false};

  // Square corners; the value is drawn in text1, bottom-centred.
  k.vstyle0 = Style(hlvfs, 0.f, 1.f, 3.f, 1.f,
                    {none, k.colour5, k.colour5, grey70, k.colour6, shadow, IColor{191, 230, 179, 56}, k.colour9, blue},
                    k.text0, k.text1);
  // Shared by vstyle1 and vstyle2, which differ only in value text: 13 points (text3) against 12
  // (text4).
  const std::array<IColor, kNumVColors> style1Colors{none,   k.colour5, k.colour5, grey70, k.colour6,
                                                     shadow, black,     green,     blue};
  k.vstyle1 = Style(hlvfs, 0.2f, 1.f, 3.f, 1.f, style1Colors, k.text0, k.text3);
  k.vstyle2 = Style(hlvfs, 0.2f, 1.f, 3.f, 1.f, style1Colors, k.text0, k.text4);
  // No label, value or frame; only shadows are drawn, and the value text uses the normal font.
  k.vstyle3 = Style({true, false, false, false, true, false}, 0.f, 1.f, 3.f, 1.f,
                    {none, IColor{255, 200, 200, 200}, light, k.colour4, IColor{10, 0, 0, 0}, shadow,
                     IColor{191, 230, 179, 56}, green, blue},
                    k.text0, Text(k.fontNormal, 13, k.colour1, A::Center, V::Bottom));
  // Label and value without frame or shadows, with a thinner 0.5 frame width and a 2-point shadow
  // offset.
  k.vstyle4 = Style({true, true, true, false, false, false}, 0.f, 0.5f, 2.f, 1.f,
                    {plum, IColor{128, 70, 72, 74}, light, none, light, shadow, black, green, blue}, k.text0, k.text2);
  const IText roboto14 = Text("Roboto-Regular", 14, black, A::Center, V::Bottom);
  // Neither label nor value is shown.
  k.vstyle5 = Style({true, false, false, false, false, false}, 0.f, 0.5f, 2.f, 1.f,
                    {plum, grey70, light, none, light, shadow, black, green, blue}, k.text0, roboto14);
  // Its label text is grey 13-point Roboto, centred vertically.
  k.vstyle6 = Style({true, false, false, false, false, false}, 0.f, 1.f, 2.f, 1.f,
                    {plum, IColor{60, 80, 84, 88}, light, none, light, shadow, k.colour3, green, blue},
                    Text("Roboto-Regular", 13, grey70, A::Center, V::Middle), roboto14);
  // Shows label, value and shadows without a frame, with the value right-aligned at the bottom.
  k.vstyle7 = Style({true, true, true, false, true, false}, 0.f, 1.f, 3.f, 1.f,
                    {none, IColor{255, 70, 72, 74}, IColor{255, 70, 72, 74}, grey70, IColor{255, 82, 84, 86}, shadow,
                     k.colour3, green, blue},
                    k.text0, k.text2);

  // In field order: label shown, no value frame or shadow, roundness 4, padding 3, transparent
  // background, colour5 value field, text4 for label and value.
  k.parameterControlStyle = {true, false, false, 4.f, 3.f, none, k.colour5, k.text4, k.text4};
  return k;
}

} // namespace ferrolith::editor
