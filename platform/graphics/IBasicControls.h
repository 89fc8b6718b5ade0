#pragma once
// Plain platform controls: a filled panel (the editor's background) and a text label.

#include "IControl.h"

namespace iplug::igraphics {

class IPanelControl : public IControl {
public:
  IPanelControl(const IRECT& bounds, const IColor& color);
  void Draw(IGraphics& g) override;
  bool IsOpaque() const override { return mColor.A == 255 && GetBlend() >= 1.f; }

private:
  IColor mColor;
};

class ITextControl : public IControl {
public:
  ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor = COLOR_TRANSPARENT);
  void Draw(IGraphics& g) override;
  void SetStr(const char* str);
  const std::string& GetStr() const { return mStr; }
  const IText& GetText() const { return mText; }

private:
  std::string mStr;
  IText mText;
  IColor mBGColor;
};

} // namespace iplug::igraphics
