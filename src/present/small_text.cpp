/*
 * Renders a 16-pixel font once into a byte atlas, then draws glyphs, texts and a vertical scroll
 * bar into 32-bit soft images through the soft-image helpers. The five debug panes share those
 * routines: each line added is stored in its pane and the whole pane is redrawn at once, text rows
 * over a tinted background with a scroll bar on the right. build_small_font_atlas must run before
 * any text is drawn, since an atlas too short for a cell makes the glyph draw nothing.
 * create_debug_panes must run after the pane sizes are set, since a pane without a size gets no
 * image. A registered state reset frees every pane image and empties the atlas, the panes and the
 * line map.
 */
#include "present/small_text.h"

#include <algorithm>
#include <cstdio>

#include "base/report.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "present/glyph_atlas.h"
#include "present/soft_image_helpers.h"
#include "screens/screen_dpi.h"
#include "script/slot.h"
#include "shell/startup.h"
#include "shell/state.h"

std::vector<uint8_t> g_small_font_atlas;
std::array<DebugPane, DEBUG_PANE_COUNT> g_debug_panes;

namespace {

constexpr const char* ERROR_LOG_NAME = "ERR_LOG.TXT";
// For each row of pane 0, the source line it shows. The engine keeps no
// source, so nothing fills it.
std::vector<int> g_source_line_map;

constexpr int SMALL_FONT_POINTS = 12;
constexpr int SMALL_CELL_BYTES = SMALL_CELL * SMALL_CELL;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t HIGHLIGHT_TEXT = 0xFFFFFF00;
// Once a non-error pane holds more than 100 lines, the 20 oldest are dropped before the next line
// is added, so such a pane stays near 100 lines.
constexpr size_t PANE_LINE_LIMIT = 100;
constexpr size_t PANE_LINES_DROPPED = 20;
constexpr int ERROR_PANE = 1;  // keeps every line
// Background colours of panes 0 to 4 (pane 0 has none of its own).
constexpr uint32_t PANE_COLOURS[DEBUG_PANE_COUNT] = {0x000000, 0x800000, 0x6000, 0x8080, 0x606060};

// Each pane image is deleted before the array is reset to its defaults; resetting first would lose
// the handles without freeing them.
void reset_small_text() {
  g_small_font_atlas.clear();
  for (const DebugPane& pane : g_debug_panes) kit::DeleteSoftImage(pane.image);
  g_debug_panes = {};
  g_source_line_map.clear();
}

// Initialising this namespace-scope constant registers the reset during static initialisation;
// nothing else reads the value.
const bool small_text_registered = register_state_reset(reset_small_text);

// The small-font cell of a code, -1 for none: single bytes 32 to 223, and
// double-byte codes below 0xF000 outside 0xA000 to 0xE03F.
int small_cell_index(int code) {
  // Worked cases: 'A' (65) gives cell 33; half-width bytes 0xA0 to 0xDF give cells 128 to 191;
  // codes 224 to 0x813F have no cell.
  if (code < 32) return -1;
  if (code < 224) return code - 32;
  if (code < 0x8140 || code >= 0xF000 || (code >= 0xA000 && code < 0xE040)) return -1;
  return glyph_cell_index(code);
}

// The bytes of small-font cell index; nullptr for -1 or an atlas too short
// to hold it.
uint8_t* small_cell(int index) {
  // Cell index needs (index + 1) * 256 bytes, so cell 10 needs an atlas of at least 2816 bytes.
  if (index < 0 || g_small_font_atlas.size() < static_cast<size_t>(index + 1) * SMALL_CELL_BYTES) return nullptr;
  return g_small_font_atlas.data() + static_cast<size_t>(index) * SMALL_CELL_BYTES;
}

void set_pixel_row(int image, int x, int y, int count, uint32_t pixel) {
  fill_soft_image_rect(image, x, y, x + count, y + 1, pixel);
}

// The two arrows: rows of 2, 2, 4, 4, ... pixels towards the middle.
void draw_scroll_arrows(int x, int y, int width, int height, int image) {
  for (int i = 0; i < width - 8; ++i) {
    // Row i is (i rounded down to even) + 2 pixels wide and starts i / 2 + 1 pixels left of the
    // centre. With width 16: i = 0 covers x + 7 to x + 8, and i = 2 covers x + 6 to x + 9. This
    // gives 8 rows down from y + 4 and 8 rows up from the bottom.
    const int count = (i & ~1) + 2;
    const int left = x + width / 2 - i / 2 - 1;
    set_pixel_row(image, left, y + 4 + i, count, WHITE);
    set_pixel_row(image, left, y + height - 5 - i, count, WHITE);
  }
}

DebugPane* pane_at(int pane) { return pane >= 0 && pane < DEBUG_PANE_COUNT ? &g_debug_panes[pane] : nullptr; }

// The current source line of the script slot a pane follows; pane 4
// follows none.
int followed_line(int pane) {
  if (pane >= SCRIPT_SLOT_COUNT) return -1;
  return g_script.slots[pane].current_line;
}

}  // namespace

void build_small_font_atlas() {
  // Zero-filled cells that no glyph renders into draw nothing, because draw_small_glyph skips
  // intensity 0.
  g_small_font_atlas.assign(static_cast<size_t>(GLYPH_ATLAS_CELLS) * SMALL_CELL_BYTES, 0);
  set_surface_font(platform::utf8_to_cp932("ＭＳ ゴシック"), scale_by_screen_dpi(SMALL_FONT_POINTS));
  for_each_atlas_code(render_small_glyph);
}

void render_small_glyph(int code) {
  uint8_t* cell = small_cell(glyph_cell_index(code));
  if (cell != nullptr) render_text_out(code, cell, SMALL_CELL, SMALL_CELL);
}

void draw_small_text(const std::string& text, int x, int y, int width, uint32_t colour, int image) {
  // The limit counts bytes, not columns: width 100 allows 10 bytes. A double-byte code advances
  // two 8-pixel columns, matching its 16-pixel cell.
  const int n = std::min(static_cast<int>(text.size()), width / 8 - 2);
  int column = 0;
  for (int pos = 0; pos < n;) {
    const TextCharacter character = text_character_at(text, static_cast<size_t>(pos));
    draw_small_glyph(character.code, colour, x + 8 * column, y, image);
    column += character.code >= 0x8140 ? 2 : 1;
    pos += character.length;
  }
}

void draw_small_glyph(int code, uint32_t colour, int x, int y, int image) {
  int image_width = 0;
  int image_height = 0;
  auto* pixels = static_cast<uint32_t*>(kit::GetImageAddressSoftImage(image));
  const uint8_t* cell = small_cell(small_cell_index(code));
  if (pixels == nullptr || kit::GetSoftImageSize(image, &image_width, &image_height) != 0 || cell == nullptr) return;
  for (int row = 0; row < SMALL_CELL; ++row) {
    if (y + row < 0 || y + row >= image_height) continue;
    for (int column = 0; column < SMALL_CELL; ++column) {
      const uint32_t v = cell[row * SMALL_CELL + column];
      if (v == 0 || x + column < 0 || x + column >= image_width) continue;
      // Multiplying by 0x01010101 copies the intensity into all four bytes, and the AND with
      // colour keeps only its channels. For example, v = 0x80 with HIGHLIGHT_TEXT gives
      // 0x80808000, a half-bright yellow that is also half transparent.
      pixels[static_cast<size_t>(y + row) * image_width + x + column] = (v * 0x01010101u) & colour;
    }
  }
}

void draw_scroll_bar(int x, int y, int width, int height, int first, int total, int visible, int flags, int image,
                     ScrollBarThumb& thumb) {
  if (kit::GetSoftImageSize(image, nullptr, nullptr) != 0) return;
  fill_soft_image_rect(image, x, y, x + width, y + height, 0xC0808080);
  draw_soft_image_frame(image, x, y, x + width, y + height, WHITE);
  // Square arrow boxes, width by width, at the top and bottom ends of the bar.
  draw_soft_image_frame(image, x + 2, y + 2, x + width - 2, y + width - 2, WHITE);
  draw_soft_image_frame(image, x + 2, y + height - width + 2, x + width - 2, y + height - 2, WHITE);
  draw_scroll_arrows(x, y, width, height, image);
  thumb.shown = 0;
  if (visible >= total) return;
  thumb.shown = 1;
  // Example: height 256, width 16, total 100, visible 16, first 42. Then track = 226, length = 36,
  // and position = 190 * 42 / 84 + 15 = 110. The divisor total - visible is positive here, because
  // visible >= total returned above.
  const int track = height - 2 * width + 2;
  thumb.length = std::max(track * visible / total, 4);
  thumb.position = (track - thumb.length) * first / (total - visible) + 15;
  const int top = y + thumb.position;
  // Bit 0 of flags draws a filled thumb instead of the two outlines.
  if (flags & 1) {
    fill_soft_image_rect(image, x + 2, top, x + width - 2, top + thumb.length, 0xC0808000);
    return;
  }
  draw_soft_image_frame(image, x + 2, top, x + width - 2, top + thumb.length, 0xFFC0C0C0);
  draw_soft_image_frame(image, x + 4, top + 2, x + width - 4, top + thumb.length - 2, WHITE);
}

void create_debug_panes() {
  for (DebugPane& pane : g_debug_panes) {
    kit::DeleteSoftImage(pane.image);
    // A pane without a positive size gets handle -1, which makes every later fill or text draw
    // into it do nothing.
    pane.image = pane.width > 0 && pane.height > 0 ? kit::MakeARGB8ColorSoftImage(pane.width, pane.height) : -1;
    pane.rows = pane.height / SMALL_CELL;
  }
}

void debug_pane_add_line(int index, const std::string& text) {
  DebugPane* pane = pane_at(index);
  if (pane == nullptr) return;
  std::vector<std::string>& lines = pane->lines;
  if (index != ERROR_PANE && lines.size() > PANE_LINE_LIMIT) lines.erase(lines.begin(), lines.begin() + PANE_LINES_DROPPED);
  const int count = static_cast<int>(lines.size());
  if (pane->first + pane->rows < count) pane->first = count - pane->rows;
  lines.push_back(text);
  render_debug_pane(index);
}

void render_debug_pane(int index) {
  DebugPane* pane = pane_at(index);
  if (pane == nullptr) return;
  const uint32_t colour = PANE_COLOURS[index];
  // The background is half transparent (alpha 0x80), while the highlighted row is opaque in the
  // same colour.
  fill_soft_image_rect(pane->image, 0, 0, pane->width, pane->height, colour | 0x80000000u);
  const int count = static_cast<int>(pane->lines.size());
  for (int i = 0; i < pane->rows && pane->first + i < count; ++i) {
    const bool current = pane->first + i == followed_line(index);
    if (current) fill_soft_image_rect(pane->image, 2, 16 * i, pane->width - 24, 16 * i + 16, colour | 0xFF000000u);
    // Text stops 28 pixels short of the right edge, leaving room for the 16-pixel scroll bar drawn
    // below.
    draw_small_text(pane->lines[pane->first + i], 4, 16 * i, pane->width - 28, current ? HIGHLIGHT_TEXT : WHITE,
                    pane->image);
  }
  draw_scroll_bar(pane->width - 16, 0, 16, pane->height, pane->first, count, pane->rows, 0, pane->image, pane->thumb);
}

void debug_show_script() {
  DebugPane& pane = g_debug_panes[0];
  pane.lines.clear();
  pane.first = 0;
  g_source_line_map.clear();
}

int map_script_line(int line) {
  const auto row = std::find(g_source_line_map.begin(), g_source_line_map.end(), line);
  return row == g_source_line_map.end() ? line : static_cast<int>(row - g_source_line_map.begin());
}

void save_error_log() {
  const std::vector<std::string>& lines = g_debug_panes[ERROR_PANE].lines;
  if (lines.empty()) return;
  std::string text;
  // Each line is converted from CP932 to UTF-8 and ends with "\n", including the last.
  for (const std::string& line : lines) text += platform::cp932_to_utf8(line) + "\n";
  if (!platform::write_file_atomically(ERROR_LOG_NAME, text.data(), text.size()))
    print_report("cannot write %s", ERROR_LOG_NAME);
}
