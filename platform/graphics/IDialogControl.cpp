/*
 * One control serves as both a message box and a file-path prompt. It stays hidden until
 * ShowMessage or ShowFilePrompt sets its kind, text and completion callback and spreads it over
 * the whole editor. Layout is recomputed on every query from the editor's bounds and the wrapped
 * body text, so drawing and hit tests use the same rectangles. Finish hides the dialog and hands
 * the result to the stored callback, acting on the kind as it stood on entry.
 */
#include "IDialogControl.h"

#include <algorithm>
#include <vector>

#include "IGraphics.h"
#include "TextWrap.h"

namespace iplug::igraphics {

namespace {
constexpr float kPanelWidth = 420.f;
constexpr float kPad = 14.f;
constexpr float kButtonW = 80.f, kButtonH = 24.f;
constexpr float kTitleH = 22.f, kLineH = 17.f, kFieldH = 24.f;
constexpr IColor kShade{110, 0, 0, 0};
constexpr IColor kPanel{255, 236, 236, 236};
constexpr IColor kFrame{255, 120, 120, 120};
constexpr IColor kButton{255, 210, 210, 210};
constexpr IColor kInk{255, 20, 20, 20};

IText Style(float size, EAlign align) {
  IText t;
  t.size = size;
  t.fgColor = kInk;
  t.font = "Roboto-Regular";
  t.align = align;
  t.valign = EVAlign::Middle;
  return t;
}

} // namespace

// Starts hidden with an empty rectangle until shown.
IDialogControl::IDialogControl() : IControl(IRECT()) { Hide(true); }

void IDialogControl::ShowMessage(const char* title, const char* text, EMsgBoxType type,
                                 std::function<void(EMsgBoxResult)> done) {
  mKind = EKind::Message;
  mTitle = title ? title : "";
  mText = text ? text : "";
  mHasCancel = type == EMsgBoxType::OKCancel;
  mMessageDone = std::move(done);
  Place();
}

void IDialogControl::ShowFilePrompt(EFileAction action, const std::string& directory, const std::string& extension,
                                    std::function<void(const std::string&)> done) {
  mKind = EKind::File;
  mTitle = action == EFileAction::Open ? "Open file" : "Save file";
  // A file to save gets its extension from whoever asked; one to open typed without it is
  // looked for with it.
  mExtension = action == EFileAction::Open ? extension : std::string();
  // With extension "wav" the label reads "Path (.wav):".
  mText = extension.empty() ? "Path:" : "Path (." + extension + "):";
  std::string start = directory;
  // A trailing slash lets the file name be typed straight after the folder.
  if (!start.empty() && start.back() != '/') start += '/';
  mPath.Set(start);
  mHasCancel = true;
  mFileDone = std::move(done);
  Place();
}

// The dialog covers the whole editor so that the shade dims everything beneath it.
void IDialogControl::Place() {
  SetTargetAndDrawRECTs(GetUI()->GetBounds());
  Hide(false);
  // No trigger: showing the dialog sends no value to the plug-in.
  SetDirty(false);
}

// The text's lines as drawn in a panel `panelWidth` wide: broken between words, and a word
// wider than a line (a long path) between characters, so nothing runs past the panel's edge.
std::vector<std::string> IDialogControl::BodyLines(float panelWidth) const {
  IGraphics& g = *GetUI();
  const IText body = Style(13.f, EAlign::Near);
  return WrapText(mText, panelWidth - 2.f * kPad, [&](const std::string& s) {
    IRECT r;
    return g.MeasureText(body, s.c_str(), r);
  });
}

IRECT IDialogControl::PanelRect() const {
  const IRECT b = GetUI()->GetBounds();
  // Keeps a 10-point margin on each side in narrow editors: e.g. a 300-wide editor gives a
  // 280-wide panel.
  const float w = std::min(kPanelWidth, b.W() - 20.f);
  const size_t lines = BodyLines(w).size();
  // E.g. two body lines give 14+22+34+14+24+14 = 122, and a file prompt adds 38.
  float h = kPad + kTitleH + static_cast<float>(lines) * kLineH + kPad + kButtonH + kPad;
  if (mKind == EKind::File) h += kFieldH + kPad;
  return {b.MW() - w / 2.f, b.MH() - h / 2.f, b.MW() + w / 2.f, b.MH() + h / 2.f};
}

IRECT IDialogControl::PathFieldRect() const {
  const IRECT p = PanelRect();
  // The field sits one padding above the buttons.
  return {p.L + kPad, p.B - kPad - kButtonH - kPad - kFieldH, p.R - kPad, p.B - kPad - kButtonH - kPad};
}

IRECT IDialogControl::OKButtonRect() const {
  const IRECT p = PanelRect();
  return {p.R - kPad - kButtonW, p.B - kPad - kButtonH, p.R - kPad, p.B - kPad};
}

IRECT IDialogControl::CancelButtonRect() const {
  if (!mHasCancel) return {};
  // Cancel sits left of OK, moved over by one button width and one padding.
  return OKButtonRect().GetTranslated(-(kButtonW + kPad), 0.f);
}

void IDialogControl::Finish(bool ok) {
  const EKind kind = mKind;
  // State is reset and the callback moved out before it runs, so a callback that opens a new
  // dialog is not cleared afterwards.
  mKind = EKind::None;
  Hide(true);
  if (kind == EKind::Message) {
    auto done = std::move(mMessageDone);
    if (done) done(ok ? EMsgBoxResult::OK : EMsgBoxResult::Cancel);
  } else if (kind == EKind::File) {
    auto done = std::move(mFileDone);
    std::string path = ok ? mPath.Text() : std::string();
    // A bare folder is no file: treat as cancelled.
    if (!path.empty() && path.back() == '/') path.clear();
    // The extension is added only when the last path component has no dot: e.g. "/a/b.c/take" with
    // "wav" becomes "/a/b.c/take.wav", while "/a/take.x" stays as it is.
    if (!path.empty() && !mExtension.empty() && path.find('.', path.rfind('/') + 1) == std::string::npos)
      path += "." + mExtension;
    if (done) done(path);
  }
}

void IDialogControl::OnMouseDown(float x, float y, const IMouseMod& /*mod*/) {
  if (OKButtonRect().Contains(x, y)) Finish(true);
  else if (CancelButtonRect().Contains(x, y)) Finish(false);
}

bool IDialogControl::OnKeyDown(float /*x*/, float /*y*/, const IKeyPress& key) {
  if (key.key == EKey::Return) Finish(true);
  else if (key.key == EKey::Escape) Finish(!mHasCancel);
  else if (mKind == EKind::File && mPath.OnKey(key) == TextEditBuffer::EResult::Edited) SetDirty(false);
  // Every key counts as used, including keys the path field does not take.
  return true;
}

void IDialogControl::Draw(IGraphics& g) {
  g.FillRect(kShade, GetRECT());
  const IRECT p = PanelRect();
  g.FillRoundRect(kPanel, p, 4.f);
  g.DrawRoundRect(kFrame, p, 4.f);
  IText title = Style(15.f, EAlign::Near);
  title.font = "Verdana Bold";
  g.DrawText(title, mTitle.c_str(), IRECT(p.L + kPad, p.T + kPad, p.R - kPad, p.T + kPad + kTitleH));
  const IText body = Style(13.f, EAlign::Near);
  float y = p.T + kPad + kTitleH;
  for (const std::string& line : BodyLines(p.W())) {
    g.DrawText(body, line.c_str(), IRECT(p.L + kPad, y, p.R - kPad, y + kLineH));
    y += kLineH;
  }
  if (mKind == EKind::File) {
    const IRECT field = PathFieldRect();
    g.FillRect(COLOR_WHITE, field);
    g.DrawRect(kFrame, field);
    // Clips to the field so a long path stays inside it; the clip is reset after the caret is
    // drawn.
    g.PathClipRegion(field);
    const IRECT inner(field.L + 4.f, field.T, field.R - 4.f, field.B);
    g.DrawText(body, mPath.Text().c_str(), inner);
    IRECT m;
    // The caret's x is the width of the text before it.
    const float cx = inner.L + g.MeasureText(body, mPath.Text().substr(0, mPath.Caret()).c_str(), m);
    g.DrawLine(kInk, cx, field.T + 4.f, cx, field.B - 4.f);
    g.PathClipRegion();
  }
  const IText buttonText = Style(13.f, EAlign::Center);
  auto button = [&](const IRECT& r, const char* label) {
    g.FillRoundRect(kButton, r, 3.f);
    g.DrawRoundRect(kFrame, r, 3.f);
    g.DrawText(buttonText, label, r);
  };
  button(OKButtonRect(), "OK");
  if (mHasCancel) button(CancelButtonRect(), "Cancel");
}

} // namespace iplug::igraphics
