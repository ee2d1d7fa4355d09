// Plain strings drawn straight into the back buffer with FreeType, in the
// installed Japanese font fontconfig picks (IPAGothic where installed). Used
// for the start-up notice and the text input; the engine's story text has its
// own glyph atlas.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

#include "base/state_reset.h"
#include "kit/coverage_blend.h"
#include "kit/picture.h"
#include "kit/text_input.h"
#include "platform/sjis.h"

namespace kit {

namespace {

constexpr int kDefaultFontSize = 16;

struct StringFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool tried = false;
  int size = kDefaultFontSize;
};

StringFont g_string_font;

// The size goes back to the kit's default with the rest of the state; the
// face once opened is kept.
void reset_string_font_size() { g_string_font.size = kDefaultFontSize; }

const bool string_font_registered = register_state_reset(reset_string_font_size);

// A private fontconfig configuration, destroyed after the match, so that
// nothing of fontconfig stays alive for the whole run.
std::string matched_font_file() {
  std::string path;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return path;
}

// The face at the current size; nullptr when no font can be opened.
FT_Face string_face() {
  StringFont& font = g_string_font;
  if (!font.tried) {
    font.tried = true;
    const std::string file = matched_font_file();
    if (file.empty() || FT_Init_FreeType(&font.library) != 0 ||
        FT_New_Face(font.library, file.c_str(), 0, &font.face) != 0)
      font.face = nullptr;
  }
  if (font.face != nullptr) FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(font.size));
  return font.face;
}

std::u32string characters_of(const char* cp932, int length) {
  if (cp932 == nullptr) return {};
  const size_t size = length < 0 ? std::char_traits<char>::length(cp932) : static_cast<size_t>(length);
  return platform::cp932_to_utf32(std::string_view(cp932, size));
}

}  // namespace

int SetFontSize(int size) {
  g_string_font.size = std::clamp(size, 1, 512);
  return 0;
}

int GetDrawStringWidth(const char* cp932, int length) {
  FT_Face face = string_face();
  if (face == nullptr) return -1;
  int width = 0;
  for (char32_t c : characters_of(cp932, length))
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
  return width;
}

int DrawString(int x, int y, const char* cp932, unsigned int colour) {
  FT_Face face = string_face();
  if (face == nullptr) return -1;
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const BackBuffer screen = back_buffer();
  for (char32_t c : characters_of(cp932, -1)) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    const CoverageBitmap coverage{bitmap.buffer, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                                  bitmap.pitch};
    blend_coverage(screen.pixels, screen.width, screen.height, coverage, x + glyph->bitmap_left,
                   y + ascent - glyph->bitmap_top, colour);
    x += static_cast<int>(glyph->advance.x >> 6);
  }
  return 0;
}

}  // namespace kit
