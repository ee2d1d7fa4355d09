#include "present/glyph_atlas.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "base/report.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "platform/glyph_renderer.h"
#include "platform/sjis.h"
#include "present/text_engine.h"
#include "screens/screen_dpi.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/font_setup.h"
#include "shell/startup.h"
#include "shell/state.h"

GlyphSurface g_glyph_surface;
GlyphAtlasHooks g_glyph_atlas_hooks{platform::write_file_atomically};
SpeakerPlate g_speaker_plate;

namespace {

constexpr int GLYPH_BUFFER_LIMIT = 65536;  // the largest glyph the system's outlines give
constexpr int SIZED_GLYPH_MAX = 255;

SizedGlyph g_sized;

void reset_glyph_atlas() {
  g_glyph_surface = GlyphSurface{};
  g_glyph_atlas_hooks = GlyphAtlasHooks{platform::write_file_atomically};
  if (g_speaker_plate.image != -1) kit::DeleteSoftImage(g_speaker_plate.image);
  if (g_speaker_plate.graph != -1) kit::DeleteGraph(g_speaker_plate.graph);
  g_speaker_plate = SpeakerPlate{};
  g_sized = SizedGlyph{};
}

const bool glyph_atlas_registered = register_state_reset(reset_glyph_atlas);

// The Unicode character of a code; 0 for a code CP932 does not define.
char32_t unicode_of(int code) {
  std::string bytes;
  if (code >= 256) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  const std::u32string converted = platform::cp932_to_utf32(bytes);
  if (converted.size() != 1 || (converted[0] == U'?' && code != '?')) return 0;
  return converted[0];
}

// Points to an em in pixels, as the system sizes a font of n points on a
// screen of 96 pixels per inch (rounded: 24 points give 32 pixels).
int em_pixels_of_points(int points) { return (points * 96 + 36) / 72; }

uint8_t saturated(int v) { return static_cast<uint8_t>(std::min(v * 4, 255)); }

// Writes the box into the plane with its top-left at (left, top), dropping
// what falls outside; levels of 65 are spread over 0 to 255.
void place_box(const platform::GlyphBox& box, uint8_t* plane, int width, int height, int left, int top,
               bool spread_levels) {
  for (int row = 0; row < box.height; ++row) {
    const int y = top + row;
    if (y < 0 || y >= height) continue;
    for (int column = 0; column < box.width; ++column) {
      const int x = left + column;
      if (x < 0 || x >= width) continue;
      const int v = box.coverage[static_cast<size_t>(row) * box.width + column];
      plane[static_cast<size_t>(y) * width + x] = spread_levels ? saturated(v) : static_cast<uint8_t>(v);
    }
  }
}

// The bytes a box takes in the system's glyph buffer: rows padded to 4.
long outline_buffer_bytes(const platform::GlyphBox& box) {
  return static_cast<long>((box.width + 3) & ~3) * box.height;
}

// The grey plane of an outline glyph, the baseline at the ascent + 2 rows;
// false for a glyph that renders empty (the plane is then left untouched).
bool render_outline(int code, uint8_t* grey, int width, int height, int extra_columns) {
  const platform::GlyphBox box = platform::render_glyph_box(unicode_of(code), platform::GlyphLevels::sixty_five);
  const long bytes = outline_buffer_bytes(box);
  if (bytes <= 0 || bytes > GLYPH_BUFFER_LIMIT) return false;
  std::fill_n(grey, static_cast<size_t>(width) * height, 0);
  const int ascent = platform::glyph_font_metrics().ascent;
  place_box(box, grey, width, height, box.origin_x + extra_columns, ascent - box.origin_y + 2, true);
  return true;
}

// The edge plane: the grey plane blurred outward four times.
void blur_edge_plane(const uint8_t* grey, uint8_t* edge, int width, int height) {
  std::vector<uint8_t> blur(static_cast<size_t>(width) * height, 0);
  std::fill_n(edge, blur.size(), 0);
  blur_glyph_edge(grey, blur.data(), width, 512, height);
  blur_glyph_edge(blur.data(), edge, width, 384, height);
  blur_glyph_edge(edge, blur.data(), width, 384, height);
  blur_glyph_edge(blur.data(), edge, width, 384, height);
}

// Renders both planes of one glyph into planes of width x height; false
// when the glyph is empty and the planes were not touched.
bool render_planes(int code, uint8_t* planes, int width, int height, int extra_columns) {
  uint8_t* grey = planes;
  if (g_config.font_primitive != 0) {
    // Saturated here like outline glyphs; the small text keeps the raw
    // coverage of the same renderer.
    render_text_out(code, grey, width, height);
    std::transform(grey, grey + static_cast<size_t>(width) * height, grey, saturated);
  } else if (!render_outline(code, grey, width, height, extra_columns)) {
    return false;
  }
  blur_edge_plane(grey, grey + static_cast<size_t>(width) * height, width, height);
  return true;
}

// The planes of a code's atlas cell; nullptr for a code without a cell or
// an atlas too short to hold it.
uint8_t* atlas_cell(int code) {
  GlyphAtlas& atlas = g_startup.atlas;
  const int index = glyph_cell_index(code);
  if (index < 0 || atlas.cells.size() < static_cast<size_t>(index + 1) * atlas.stride) return nullptr;
  return atlas.cells.data() + static_cast<size_t>(index) * atlas.stride;
}

void render_atlas_cell(int code) {
  uint8_t* cell = atlas_cell(code);
  if (cell != nullptr) render_planes(code, cell, g_startup.atlas.cell_width, g_startup.atlas.cell_height, 0);
}

void render_sized_glyph(int code, int size) {
  if (size > SIZED_GLYPH_MAX) {
    g_sized = SizedGlyph{};
    return;
  }
  platform::set_glyph_cell_height(size);
  g_sized.width = size + 12;
  g_sized.height = size + 20;
  g_sized.planes.assign(static_cast<size_t>(g_sized.width) * g_sized.height * 2, 0);
  render_planes(code, g_sized.planes.data(), g_sized.width, g_sized.height, 2);
}

void write_glyph_cache() {
  const GlyphAtlas& atlas = g_startup.atlas;
  uint8_t header[GLYPH_CACHE_HEADER_SIZE] = {};  // the other reserved bytes stay zero
  header[GLYPH_CACHE_MARK_AT] = GLYPH_CACHE_SATURATED_MARK;
  header[0] = static_cast<uint8_t>(atlas.cell_width);
  header[1] = static_cast<uint8_t>(atlas.cell_height);
  const std::string& name = g_strings.font_name;
  std::copy_n(name.begin(), std::min<size_t>(name.size(), GLYPH_CACHE_NAME_SIZE), header + 2);
  const std::optional<std::string> path = glyph_cache_path_for_writing();
  if (!path || !g_glyph_atlas_hooks.write_file(*path, {{header, sizeof header}, {atlas.cells.data(), atlas.cells.size()}})) {
    print_report("cannot write the glyph cache %s; the font is rendered again at the next start", GLYPH_CACHE_FILE);
  }
}

}  // namespace

int glyph_cell_index(int code) {
  if (code >= 32 && code < 224) return code - 32;
  const int lead = code >> 8;
  const int trail = code & 0xFF;
  if (trail < 0x40 || trail > 0xFC) return -1;
  if (lead >= 0x81 && lead <= 0x9F) return 192 + (lead - 0x81) * 189 + (trail - 0x40);
  if (lead >= 0xE0 && lead <= 0xEF) return 192 + (lead - 0xC1) * 189 + (trail - 0x40);
  return -1;
}

TextCharacter text_character_at(const std::string& text, size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (!platform::is_sjis_lead_byte(byte)) return {byte, 1};
  if (pos + 1 >= text.size()) return {0, 1};
  return {byte * 256 + static_cast<unsigned char>(text[pos + 1]), 2};
}

const SizedGlyph& sized_glyph() { return g_sized; }

void set_surface_font(const std::string& cp932_face, int points) {
  platform::set_glyph_face(cp932_face, g_glyph_surface.bold);
  platform::set_glyph_em_pixels(em_pixels_of_points(points));
}

void build_font_atlas() {
  GlyphAtlas& atlas = g_startup.atlas;
  atlas.cells.assign(static_cast<size_t>(atlas.stride) * GLYPH_ATLAS_CELLS, 0);
  g_glyph_surface.bold = SettingsBlock()[BOLD_GLYPHS] != 0;
  set_surface_font(g_strings.font_name, scale_by_screen_dpi(g_config.text_font_size));
  for_each_atlas_code([](int code) { render_glyph(code, 0); });
  write_glyph_cache();
}

void render_glyph(int code, int size) {
  if (size == 0) {
    render_atlas_cell(code);
  } else if (size > 0) {
    render_sized_glyph(code, size);
  }
}

void blur_glyph_edge(const uint8_t* source, uint8_t* destination, int width, int gain, int height) {
  if (width < 3 || height < 3) return;
  // Rows far from the ink come out empty; most cells have many above and
  // below their glyph.
  const uint8_t* end = source + static_cast<size_t>(width) * height;
  const long first_ink = (std::find_if(source, end, [](uint8_t v) { return v != 0; }) - source) / width;
  const uint8_t* last = end;  // one past the last inked byte
  while (last != source && last[-1] == 0) --last;
  const long last_ink = last == source ? -1 : (last - 1 - source) / width;
  for (int y = 1; y < height - 1; ++y) {
    uint8_t* __restrict__ out = destination + static_cast<size_t>(y) * width;
    if (y + 1 < first_ink || y - 1 > last_ink) {
      std::fill(out + 1, out + width - 1, 0);
      continue;
    }
    // Source and destination are distinct planes, which lets the rows vectorise.
    const uint8_t* __restrict__ up = source + static_cast<size_t>(y - 1) * width;
    const uint8_t* __restrict__ row = up + width;
    const uint8_t* __restrict__ down = row + width;
    // Corners count half (each rounded down), edges once, the pixel twice.
    for (int x = 1; x < width - 1; ++x) {
      const int sum = (up[x - 1] >> 1) + (up[x + 1] >> 1) + (down[x - 1] >> 1) + (down[x + 1] >> 1) + up[x] +
                      down[x] + row[x - 1] + row[x + 1] + 2 * row[x];
      out[x] = static_cast<uint8_t>(std::min((sum * gain) >> 11, 255));
    }
  }
}

void render_text_out(int code, uint8_t* plane, int width, int height) {
  std::fill_n(plane, static_cast<size_t>(width) * height, 0);
  const platform::GlyphBox box = platform::render_glyph_box(unicode_of(code), platform::GlyphLevels::full);
  place_box(box, plane, width, height, box.origin_x, platform::glyph_font_metrics().ascent - box.origin_y, false);
}

void copy_glyph_planes(const uint8_t* grey, const uint8_t* edge, int width, int height, uint32_t colour, int image,
                       int x, int y) {
  int image_width = 0;
  int image_height = 0;
  auto* pixels = static_cast<uint32_t*>(kit::GetImageAddressSoftImage(image));
  if (pixels == nullptr || kit::GetSoftImageSize(image, &image_width, &image_height) != 0) return;
  const int first_row = std::max(0, -y);
  const int last_row = std::min(height, image_height - y);
  const int first_column = std::max(0, -x);
  const int last_column = std::min(width, image_width - x);
  for (int row = first_row; row < last_row; ++row) {
    uint32_t* dest = pixels + static_cast<size_t>(y + row) * image_width;
    const size_t source = static_cast<size_t>(row) * width;
    for (int column = first_column; column < last_column; ++column) {
      const uint32_t g = grey[source + column];
      const uint32_t e = edge[source + column];
      dest[x + column] |= (e << 24) | (((g << 16) | (g << 8) | g) & colour & 0xFFFFFF);
    }
  }
}

void draw_glyph_atlas(int code, uint32_t colour, int x, int image, int y) {
  const GlyphAtlas& atlas = g_startup.atlas;
  const uint8_t* grey = atlas_cell(code);
  if (grey == nullptr) return;
  copy_glyph_planes(grey, grey + static_cast<size_t>(atlas.cell_width) * atlas.cell_height, atlas.cell_width,
                    atlas.cell_height, colour, image, x, y);
}

void draw_glyph_sized(int code, uint32_t colour, int x, int size, int image, int y) {
  if (size < 1 || size > SIZED_GLYPH_MAX) return;
  render_glyph(code, size);
  const uint8_t* grey = g_sized.planes.data();
  copy_glyph_planes(grey, grey + static_cast<size_t>(g_sized.width) * g_sized.height, g_sized.width,
                    g_sized.height, colour, image, x, y);
}

namespace {

// Walks a text from the left, drawing each character with draw at its
// place, until the next character would start at or past the image's edge.
template <typename Draw>
void draw_text_with(const std::string& text, int x, int image, int advance, Draw&& draw) {
  int image_width = 0;
  int image_height = 0;
  if (kit::GetSoftImageSize(image, &image_width, &image_height) != 0) return;
  // Wide arithmetic: the advance and the place come from game data.
  long long k = 0;
  for (size_t pos = 0; pos < text.size();) {
    const TextCharacter character = text_character_at(text, pos);
    pos += character.length;
    const long long at = x + k * advance / 2;
    if (at < INT_MIN || at > INT_MAX) return;
    draw(character.code, static_cast<int>(at));
    k += character.code >= 0x8140 ? 2 : 1;
    if (x + (k + 1) * advance / 2 >= image_width) return;
  }
}

}  // namespace

void draw_text_line(const std::string& text, int x, int y, int image, int advance) {
  draw_text_line_coloured(text, x, y, static_cast<uint32_t>(GameState()[TEXT_COLOUR]), image, advance);
}

void draw_text_line_coloured(const std::string& text, int x, int y, uint32_t colour, int image, int advance) {
  draw_text_with(text, x, image, advance, [&](int code, int at) { draw_glyph_atlas(code, colour, at, image, y); });
}

void draw_text_sized(const std::string& text, int x, int y, int image, uint32_t colour, int size, int advance) {
  draw_text_with(text, x, image, advance,
                 [&](int code, int at) { draw_glyph_sized(code, colour, at, size, image, y); });
}

void draw_speaker_name(const std::string& name, int32_t colour) {
  if (name.empty()) {
    g_text.SpeakerState = 0;
    return;
  }
  const int image = g_speaker_plate.image;
  kit::FillSoftImage(image, 0, 0, 0, 0);
  const int pitch = g_config.text_pitch_x;
  const int x = g_config.name_centred != 0
                    ? g_config.name_width / 2 - static_cast<int>(name.size()) * pitch / 4 - pitch / 2
                    : 0;
  draw_text_line_coloured(name, x, 0, static_cast<uint32_t>(colour), image, pitch);
  g_text.SpeakerState = 1;
  g_strings.SpeakerName = name;
  if (g_speaker_plate.graph != -1) kit::DeleteGraph(g_speaker_plate.graph);
  g_speaker_plate.graph = kit::CreateGraphFromSoftImage(image);
}
