/*
 * Lists installed font families through fontconfig and keeps those that can serve as Japanese face
 * names in CP932. installed_font_families gathers every family string of every listed font, sorted
 * and without repeats; japanese_font_names then converts each name and keeps only exact
 * round-trips that hold a double-byte character.
 */
#include "platform/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/sjis.h"

namespace platform {

namespace {

bool has_double_byte_character(const std::string& cp932) {
  // Steps by sjis_char_length, so a trail byte is never taken for a lead byte; a plain ASCII name
  // gives false.
  for (size_t pos = 0; pos < cp932.size(); pos += sjis_char_length(cp932, pos)) {
    if (sjis_char_length(cp932, pos) == 2) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> installed_font_families() {
  std::vector<std::string> families;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // A font may carry several family names; index n walks them until the lookup stops matching.
    for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      families.emplace_back(reinterpret_cast<const char*>(family));
    }
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  std::sort(families.begin(), families.end());
  // unique drops only neighbouring repeats, which is why the list is sorted first.
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

std::vector<std::string> japanese_font_names(const std::vector<std::string>& utf8_families) {
  std::vector<std::string> kept;
  for (const std::string& family : utf8_families) {
    if (family.empty() || family.front() == '@') continue;
    std::string cp932 = utf8_to_cp932(family);
    // A name that does not convert exactly could not name the font again.
    if (cp932_to_utf8(cp932) != family || !has_double_byte_character(cp932)) continue;
    kept.push_back(std::move(cp932));
  }
  return kept;
}

}  // namespace platform
