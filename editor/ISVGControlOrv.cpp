#include "ISVGControlOrv.h"

#include <algorithm>

#include "EditorVocabulary.h"
#include "IGraphics.h"

namespace ferrolith::editor {

void ISVGControlOrv::Draw(IGraphics& g) {
  if (!mPicture.IsValid() || mPicture.width <= 0.f || mPicture.height <= 0.f) return;
  // Uniformly scaled into the top-left corner of the rectangle.
  const IRECT& r = GetRECT();
  const float scale = std::min(r.W() / mPicture.width, r.H() / mPicture.height);
  g.DrawSVG(mPicture, IRECT{r.L, r.T, r.L + mPicture.width * scale, r.T + mPicture.height * scale});
}

} // namespace ferrolith::editor
