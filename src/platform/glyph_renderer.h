// Glyph rendering with FreeType, faces found through fontconfig. The engine
// draws all of its text from these coverage bitmaps. A face name that is no
// installed family (or an empty one) renders with the installed Japanese
// face, IPAGothic; the name itself is never changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The family that stands in for a face that is not installed.
inline constexpr const char* FALLBACK_FONT_FAMILY = "IPAGothic";

// One rendered glyph: its black box, rows top-down, one coverage byte a
// pixel, and where the box lies against the pen: origin_x pixels right of
// the pen, origin_y rows above the baseline (the box's top row). A glyph
// without outline (a space) has an empty box.
struct GlyphBox {
  int width = 0;
  int height = 0;
  int origin_x = 0;
  int origin_y = 0;
  int advance = 0;  // pixels the pen moves on
  std::vector<uint8_t> coverage;
};

// The cell metrics of the current face and size, in pixels, from the face's
// Windows metrics (OS/2 winAscent and winDescent).
struct FontMetrics {
  int ascent = 0;
  int descent = 0;
};

enum class GlyphLevels {
  sixty_five,  // coverage 0 to 64, as the system's glyph outlines give it
  full,        // coverage 0 to 255
};

// Chooses the face by its CP932 name and the bold style (emboldened
// outlines). Returns false when not even the stand-in face can be opened;
// glyphs then render empty.
bool set_glyph_face(std::string_view cp932_name, bool bold);
// Sizes the face by its em in pixels (a font of n points at 96 pixels per
// inch has an em of n x 4 / 3 pixels).
void set_glyph_em_pixels(int em_pixels);
// Sizes the face so that its cell height (ascent + descent) is that many
// pixels.
void set_glyph_cell_height(int pixels);
FontMetrics glyph_font_metrics();

// Renders one character of the current face and size; a character the
// face lacks (or 0) gives an empty box without advance.
GlyphBox render_glyph_box(char32_t character, GlyphLevels levels);

// Renders a line of text with the current face at a cell height of
// pixel_size: one coverage box (0 to 255) as wide as the pen's travel and
// pixel_size rows high, the baseline at the ascent. Characters are placed
// at their advances; an empty text gives an empty box.
GlyphBox render_text_line(std::u32string_view text, int pixel_size);

}  // namespace platform
