#include "FontStore.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace iplug::igraphics {

namespace {

// One FreeType library for the process. It outlives every face, since Cairo may keep faces in
// its own caches after the graphics that loaded them is gone.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    return FT_Init_FreeType(&lib) == 0 ? lib : nullptr;
  }();
  return library;
}

const cairo_user_data_key_t kFaceKey{};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

} // namespace

FontStore::FontStore()
    : mFallback(cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL)) {}

FontStore::~FontStore() {
  for (auto& [name, face] : mFaces) cairo_font_face_destroy(face);
  cairo_font_face_destroy(mFallback);
}

bool FontStore::Load(const std::string& name, const std::string& path) {
  FT_Library lib = Library();
  FT_Face ftFace = nullptr;
  if (!lib || FT_New_Face(lib, path.c_str(), 0, &ftFace) != 0) return false;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  if (cairo_font_face_set_user_data(face, &kFaceKey, ftFace, DoneFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    FT_Done_Face(ftFace);
    return false;
  }
  if (auto it = mFaces.find(name); it != mFaces.end()) {
    cairo_font_face_destroy(it->second);
    it->second = face;
  } else {
    mFaces.emplace(name, face);
  }
  return true;
}

cairo_font_face_t* FontStore::Face(const std::string& name) const {
  auto it = mFaces.find(name);
  return it != mFaces.end() ? it->second : mFallback;
}

} // namespace iplug::igraphics
