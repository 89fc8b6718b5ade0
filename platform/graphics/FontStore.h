#pragma once
// Fonts loaded from files under the names the editor uses, as Cairo font faces backed by
// FreeType. A name that was never loaded draws with a generic sans-serif face.

#include <map>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug::igraphics {

class FontStore {
public:
  FontStore();
  ~FontStore();
  FontStore(const FontStore&) = delete;
  FontStore& operator=(const FontStore&) = delete;

  // False when the file cannot be read as a font; the name is then left as it was.
  bool Load(const std::string& name, const std::string& path);
  bool Has(const std::string& name) const { return mFaces.count(name) != 0; }
  cairo_font_face_t* Face(const std::string& name) const;

private:
  std::map<std::string, cairo_font_face_t*> mFaces;
  cairo_font_face_t* mFallback;
};

} // namespace iplug::igraphics
