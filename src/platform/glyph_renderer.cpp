/*
 * Renders glyphs through FreeType from font files that fontconfig finds by family name, all
 * through one process-wide state holding the library, the opened faces, the current face, the bold
 * flag and the em size. set_glyph_face chooses the face, falling back to FALLBACK_FONT_FAMILY.
 * set_glyph_em_pixels or set_glyph_cell_height then sizes it, and glyph_font_metrics,
 * render_glyph_box and render_text_line read that state. A size set before any face is kept only
 * in em_26_6, and apply_size applies it when a face is chosen.
 */
#include "platform/glyph_renderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "base/report.h"
#include "platform/sjis.h"

namespace platform {

namespace {

// The face being rendered and its size in 26.6 pixels. Faces, once opened,
// stay open for the run: the atlas and the sized glyphs switch between a
// few of them.
struct RendererState {
  // Created lazily by open_face when the first face is opened; if that fails, every later open
  // returns nullptr.
  FT_Library library = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> open_faces;  // by file and index
  FT_Face face = nullptr;
  bool bold = false;
  // 16 pixels per em in 26.6 fixed point (1024), used until a size is set.
  long em_26_6 = 16 * 64;
};

void release_renderer();

// release_renderer calls back into this function; by then the static already exists, so no new
// state is made during exit.
RendererState& renderer() {
  static RendererState state;
  // Registered after the state is made, so it runs before the state goes.
  static const bool release_registered = std::atexit(release_renderer) == 0;
  (void)release_registered;
  return state;
}

// At exit: the faces, FreeType, and what fontconfig keeps for the process.
void release_renderer() {
  RendererState& state = renderer();
  // The faces are freed and the map is cleared before the library goes, so no face handle outlives
  // it.
  for (const auto& [file, face] : state.open_faces) FT_Done_Face(face);
  state.open_faces.clear();
  state.face = nullptr;
  if (state.library != nullptr) FT_Done_FreeType(state.library);
  state.library = nullptr;
  FcFini();
}

bool family_matches(FcPattern* font, const std::string& utf8_family) {
  FcChar8* family = nullptr;
  for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
    if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(utf8_family.c_str())) == 0) return true;
  }
  return false;
}

// The file and face index of an installed family; with exact false, of the
// best match fontconfig offers for it.
bool find_face_file(const std::string& utf8_family, bool exact, std::string& file, int& index) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8_family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // fontconfig offers its best match even for an unknown family, so the exact check below is what
  // tells an installed family from a substitute.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* path = nullptr;
  const bool found = (!exact || family_matches(match, utf8_family)) &&
                     FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found) {
    file = reinterpret_cast<const char*>(path);
    // A match without an index entry is taken as face 0 of its file.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return found;
}

FT_Face open_face(const std::string& file, int index) {
  RendererState& state = renderer();
  const auto key = std::make_pair(file, index);
  if (auto it = state.open_faces.find(key); it != state.open_faces.end()) return it->second;
  if (state.library == nullptr && FT_Init_FreeType(&state.library) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(state.library, file.c_str(), index, &face) != 0) {
    print_report("cannot open the font file %s", file.c_str());
    return nullptr;
  }
  // A Unicode charmap lets FT_Get_Char_Index take the char32_t code points directly.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  state.open_faces[key] = face;
  return face;
}

// The face's ascent and descent in font units, as the Windows metrics give
// them; fonts without those metrics give their own ascender and descender.
std::pair<int, int> face_cell_units(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The Windows values are used only when they sum above zero; otherwise the face's own descender,
  // negative in FreeType, is flipped to a positive depth.
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) return {os2->usWinAscent, os2->usWinDescent};
  return {face->ascender, -face->descender};
}

void apply_size() {
  RendererState& state = renderer();
  // At 72 dpi a point equals a pixel, so em_26_6 is the pixel em size; it is held to at least 64,
  // one pixel.
  if (state.face != nullptr) FT_Set_Char_Size(state.face, 0, std::max(state.em_26_6, 64L), 72, 72);
}

// Font units to whole pixels at the current size, rounded.
int units_to_pixels(long units) {
  const RendererState& state = renderer();
  const long em_units = std::max<long>(state.face->units_per_EM, 1);
  // Rounds to the nearest pixel: with 1000 units per em at 16 pixels (1024), 880 units gives
  // (901120 + 32000) / 64000 = 14.
  return static_cast<int>((units * state.em_26_6 + em_units * 32) / (em_units * 64));
}

}  // namespace

bool set_glyph_face(std::string_view cp932_name, bool bold) {
  RendererState& state = renderer();
  const std::string utf8_name = cp932_to_utf8(cp932_name);
  std::string file;
  int index = 0;
  // An empty or unconvertible name skips the exact lookup and goes straight to the fallback
  // family.
  const bool installed = !utf8_name.empty() && find_face_file(utf8_name, true, file, index);
  if (!installed && !find_face_file(FALLBACK_FONT_FAMILY, false, file, index)) {
    state.face = nullptr;
    return false;
  }
  // open_face may still return nullptr here, and that null face is what the caller gets told about
  // through the return value.
  state.face = open_face(file, index);
  state.bold = bold;
  apply_size();
  return state.face != nullptr;
}

void set_glyph_em_pixels(int em_pixels) {
  renderer().em_26_6 = static_cast<long>(em_pixels) * 64;
  apply_size();
}

void set_glyph_cell_height(int pixels) {
  RendererState& state = renderer();
  if (state.face == nullptr) return;
  const auto [ascent, descent] = face_cell_units(state.face);
  const long cell_units = std::max(ascent + descent, 1);
  // Picks the em so that ascent plus descent fill the given pixels: 20 pixels with 1000 units per
  // em and a 1250-unit cell gives 20 * 64 * 1000 / 1250 = 1024, a 16-pixel em.
  state.em_26_6 = static_cast<long>(pixels) * 64 * state.face->units_per_EM / cell_units;
  apply_size();
}

FontMetrics glyph_font_metrics() {
  const RendererState& state = renderer();
  if (state.face == nullptr) return {};
  const auto [ascent, descent] = face_cell_units(state.face);
  return {units_to_pixels(ascent), units_to_pixels(descent)};
}

GlyphBox render_glyph_box(char32_t character, GlyphLevels levels) {
  const RendererState& state = renderer();
  GlyphBox box;
  if (state.face == nullptr) return box;
  // A character the face lacks renders empty rather than as its box glyph.
  const FT_UInt index = character == 0 ? 0 : FT_Get_Char_Index(state.face, character);
  if (index == 0 || FT_Load_Glyph(state.face, index, FT_LOAD_NO_BITMAP) != 0) return box;
  FT_GlyphSlot slot = state.face->glyph;
  // Emboldening comes before the advance is read, so a bold glyph's wider advance is what the
  // caller steps by.
  if (state.bold) FT_GlyphSlot_Embolden(slot);
  box.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // An outline with no points, such as a space, keeps its advance but gets no bitmap.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return box;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return box;
  const FT_Bitmap& bitmap = slot->bitmap;
  box.width = static_cast<int>(bitmap.width);
  box.height = static_cast<int>(bitmap.rows);
  box.origin_x = slot->bitmap_left;
  box.origin_y = slot->bitmap_top;
  box.coverage.resize(static_cast<size_t>(box.width) * box.height);
  for (int row = 0; row < box.height; ++row) {
    const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    uint8_t* dest = box.coverage.data() + static_cast<size_t>(row) * box.width;
    for (int column = 0; column < box.width; ++column) {
      // The system's outlines come in 65 levels: 0 to 64.
      dest[column] = levels == GlyphLevels::sixty_five ? static_cast<uint8_t>(source[column] * 65 >> 8) : source[column];
    }
  }
  return box;
}

GlyphBox render_text_line(std::u32string_view text, int pixel_size) {
  // This leaves the renderer at this size for every later call.
  set_glyph_cell_height(pixel_size);
  const int ascent = glyph_font_metrics().ascent;
  std::vector<GlyphBox> glyphs;
  int width = 0;
  for (char32_t character : text) {
    glyphs.push_back(render_glyph_box(character, GlyphLevels::full));
    width += glyphs.back().advance;
  }
  GlyphBox line;
  line.width = std::max(width, 0);
  line.height = std::max(pixel_size, 0);
  line.advance = line.width;
  line.coverage.assign(static_cast<size_t>(line.width) * line.height, 0);
  int pen = 0;
  for (const GlyphBox& glyph : glyphs) {
    for (int row = 0; row < glyph.height; ++row) {
      // Row `ascent` is the baseline, and origin_y is how far the bitmap's top lies above it.
      const int y = ascent - glyph.origin_y + row;
      if (y < 0 || y >= line.height) continue;
      for (int column = 0; column < glyph.width; ++column) {
        const int x = pen + glyph.origin_x + column;
        if (x < 0 || x >= line.width) continue;
        uint8_t& pixel = line.coverage[static_cast<size_t>(y) * line.width + x];
        // Where glyphs overlap, the higher coverage is kept, so overlaps never add up past a
        // single glyph's value.
        pixel = std::max(pixel, glyph.coverage[static_cast<size_t>(row) * glyph.width + column]);
      }
    }
    pen += glyph.advance;
  }
  return line;
}

}  // namespace platform
