#include "EditorSession.h"

#include <algorithm>

namespace ferrolith_test {

void EditorSession::Open() {
  Close();
  mGraphics.reset(mPlug.mMakeGraphicsFunc());
  if (!mGraphics) return;
  mGraphics->SetResourcePath(FERROLITH_TEST_RESOURCES);
  if (mPlug.mLastEditorWidth > 0 && mPlug.mLastEditorHeight > 0 && mPlug.mLastEditorScale != 0.f) {
    mGraphics->SetScaleLimits(std::min(mGraphics->GetMinScale(), mPlug.mLastEditorScale),
                              std::max(mGraphics->GetMaxScale(), mPlug.mLastEditorScale));
    mGraphics->Resize(mPlug.mLastEditorWidth, mPlug.mLastEditorHeight, mPlug.mLastEditorScale);
  }
  mView = std::make_unique<iplug::igraphics::HeadlessRenderer>(*mGraphics);
  mPlug.mGraphics = mGraphics.get();
  mPlug.mLayoutFunc(mGraphics.get());
  mPlug.OnEditorOpen();
}

void EditorSession::Close() {
  if (!mGraphics) return;
  mPlug.mLastEditorWidth = mGraphics->Width();
  mPlug.mLastEditorHeight = mGraphics->Height();
  mPlug.mLastEditorScale = mGraphics->GetDrawScale();
  mPlug.mGraphics = nullptr;
  mView.reset();
  mGraphics.reset();
  mPlug.OnEditorClose();
}

} // namespace ferrolith_test
