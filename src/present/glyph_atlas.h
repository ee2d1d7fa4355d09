// The glyph atlas: every Shift-JIS character of the chosen font rendered
// once into a cell of two planes (grey coverage, and the coverage blurred
// outward as the edge plane), kept in "_FONTSET.KRU" for the next start;
// characters rendered at other pixel sizes one at a time; and the copies of
// glyphs into soft images that every text on screen is made of.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/game_files.h"

// The atlas cell of a character code (a single byte, or lead x 256 +
// trail); -1 for a code without a cell.
int glyph_cell_index(int code);

// The character code at pos of a Shift-JIS text and the bytes it takes
// (1 or 2); a lead byte that ends the text takes its byte and gives code 0,
// which has no cell.
struct TextCharacter {
  int code = 0;
  int length = 1;
};
TextCharacter text_character_at(const std::string& text, size_t pos);

// Calls fn with every code the atlases render, in the order of the cells:
// single bytes 32 to 126 and 161 to 223, then leads 0x81 to 0x9F and 0xE0
// to 0xEF with trails 0x40 to 0xFC but 0x7F.
template <typename Fn>
void for_each_atlas_code(Fn&& fn) {
  for (int c = 32; c <= 126; ++c) fn(c);
  for (int c = 161; c <= 223; ++c) fn(c);
  for (int lead = 0x81; lead <= 0xEF; lead = lead == 0x9F ? 0xE0 : lead + 1) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail != 0x7F) fn(lead * 256 + trail);
    }
  }
}

// The rendering surface's bold style: the last atlas build's, which the
// small font and the sized glyphs keep. Sized glyphs also keep the face of
// the last builder (the renderer holds it).
struct GlyphSurface {
  bool bold = false;
};
extern GlyphSurface g_glyph_surface;
// Gives the surface a face (in its bold style) at a size in points; the
// atlas builders call it.
void set_surface_font(const std::string& cp932_face, int points);

// One glyph rendered at a pixel size: two planes of width x height, grey
// then edge.
struct SizedGlyph {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> planes;
};
const SizedGlyph& sized_glyph();

// How the cache file is written; tests replace it to force a failure.
struct GlyphAtlasHooks {
  bool (*write_file)(const std::string& path, std::initializer_list<platform::FilePart> parts);
};
extern GlyphAtlasHooks g_glyph_atlas_hooks;

// Renders every cell of g_startup.atlas with the current font settings and
// writes the cache file; a failed write costs only the next start's time.
void build_font_atlas();
// size 0: the character into its atlas cell; 1 to 255: into the sized
// glyph, (size + 12) x (size + 20). Other sizes render nothing.
void render_glyph(int code, int size);
// One pass of the edge blur over the interior of a width x height plane;
// the destination's border is left as it is.
void blur_glyph_edge(const uint8_t* source, uint8_t* destination, int width, int gain, int height);
// Renders a character as the system's plain text output would draw it
// into a cleared plane: coverage 0 to 255, the top of the text at row 0,
// the pen at column 0. Used by the primitive rendering and the small font.
void render_text_out(int code, uint8_t* plane, int width, int height);

// Copies glyph planes into a 32-bit soft image at (x, y): red, green and
// blue are the grey level ANDed with the colour's, alpha the edge level,
// ORed into the pixel. Clipped on every edge.
void copy_glyph_planes(const uint8_t* grey, const uint8_t* edge, int width, int height, uint32_t colour, int image,
                       int x, int y);
void draw_glyph_atlas(int code, uint32_t colour, int x, int image, int y);
void draw_glyph_sized(int code, uint32_t colour, int x, int size, int image, int y);
// Texts from the atlas (in colour S30 or the given one) or at a pixel size;
// advance is the width of a full-width character, half of it a byte.
void draw_text_line(const std::string& text, int x, int y, int image, int advance);
void draw_text_line_coloured(const std::string& text, int x, int y, uint32_t colour, int image, int advance);
void draw_text_sized(const std::string& text, int x, int y, int image, uint32_t colour, int size, int advance);

// The speaker-name plate's soft image and graph (the image is made with the
// window pictures).
struct SpeakerPlate {
  int image = -1;
  int graph = -1;
};
extern SpeakerPlate g_speaker_plate;

// Shows the name on the plate, or hides the plate for an empty name.
void draw_speaker_name(const std::string& name, int32_t colour);
